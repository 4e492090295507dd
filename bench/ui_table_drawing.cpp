// Drawing a scrolling list: a table of 10,000 article cells fills the phone window and is scrolled 23 points a
// frame; each frame is laid out and drawn into a picture of the window, as a screen is shown. The anchor is cairo
// alone on the same window: the background filled and the same visible texts drawn at the same places with Pango
// layouts made once beforehand, into one surface kept for the whole run.
// The two take turns in rounds (table first in odd rounds, anchor first in even ones), each round scrolling on
// to rows neither has drawn; every frame is timed by the wall clock and by the CPU time of the drawing thread.
// The CPU ratio of each round (table / anchor) does not count the time other processes on a shared machine took;
// the median and range of the rounds' ratios are printed for both clocks, with the median frames.
//
//     ui_table_drawing [--rounds=N] [--frames=N] [--picture=<file.png>] [--only=table|anchor]
//         8 rounds of 75 frames each unless asked; the picture is the window after the table's last frame;
//         --only draws one side's frames alone (no ratios), for a profiler's counts of that side
#include "FrameTimes.h"
#include <pango/pangocairo.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>
#include "platform/RunLoop.h"
#include "platform/ThreadChecker.h"
#include "platform/ui/CGContext.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UIWindow.h"
#include "toolkit/FastDrawingTableViewCell.h"

namespace {

using namespace platform;

constexpr long kRows = 10000;
constexpr double kStep = 23;  // points a frame: rows enter at every offset within a cell
constexpr double kRowHeight = 56;
constexpr double kBudgetMs = 1000.0 / 60;

// The texts of one article row and where the cell draws them.
struct ArticleTexts {
    std::string name, detail, price, stock;
};

ArticleTexts articleTexts(long row) {
    static const char* const kKinds[] = {"Cordless drill", "Garden hose", "Wall paint, matt white", "Torx bit set",
                                         "Ladder, three sections", "LED bulb E27 warm white", "Tile adhesive",
                                         "Pruning shears", "Extension cable", "Shelf bracket, galvanised"};
    static const char* const kMakers[] = {"Brightwork", "Halden", "Norrtek", "Vesta", "Kolm & Sons"};
    ArticleTexts t;
    t.name = std::string(kKinds[row % 10]) + " " + std::to_string(10 + row % 90) + " with accessories, no. " +
             std::to_string(row + 1);
    t.detail = "Art. " + std::to_string(400000 + row * 7) + " \xC2\xB7 " + kMakers[row % 5];
    t.price = std::to_string(3 + row * 37 % 400) + "," + std::to_string(10 + row % 90) + " \xE2\x82\xAC";
    t.stock = row % 7 == 0 ? "Sold out" : row % 3 == 0 ? std::to_string(row % 9 + 1) + " left" : "In stock";
    return t;
}

struct Look {
    UIFontPtr nameFont = UIFont::boldSystemFontOfSize(15);
    UIFontPtr smallFont = UIFont::systemFontOfSize(12);
    UIColorPtr text = UIColor::blackColor();
    UIColorPtr gray = UIColor::grayColor();
    UIColorPtr soldOut = UIColor::colorWithRed(0.75, 0.1, 0.1);
    // Rectangles inside a cell 320 points wide.
    CGRect name = CGRectMake(10, 8, 200, 20), detail = CGRectMake(10, 31, 200, 16);
    CGRect price = CGRectMake(215, 8, 95, 20), stock = CGRectMake(215, 31, 95, 16);
};
const Look& look() {
    static Look l;
    return l;
}

class ArticleCell : public FastDrawingTableViewCell {
public:
    ArticleCell() : FastDrawingTableViewCell(UITableViewCellStyle::Default, "Article") {}
    void show(long row) {
        texts_ = articleTexts(row);
        soldOut_ = row % 7 == 0;
        redraw();
    }
    void drawContentView(const CGRect&, bool) override {
        CGContext* c = UIGraphicsGetCurrentContext();
        if (!c) return;
        const Look& l = look();
        c->setFillColor(l.text);
        c->drawText(texts_.name, l.name, l.nameFont, NSLineBreakMode::TruncateTail, NSTextAlignment::Left);
        c->drawText(texts_.price, l.price, l.nameFont, NSLineBreakMode::TruncateTail, NSTextAlignment::Right);
        c->setFillColor(l.gray);
        c->drawText(texts_.detail, l.detail, l.smallFont, NSLineBreakMode::TruncateTail, NSTextAlignment::Left);
        c->setFillColor(soldOut_ ? l.soldOut : l.gray);
        c->drawText(texts_.stock, l.stock, l.smallFont, NSLineBreakMode::TruncateTail, NSTextAlignment::Right);
    }

private:
    ArticleTexts texts_;
    bool soldOut_ = false;
};

class Articles : public UITableViewDataSource {
public:
    long numberOfRowsInSection(UITableView&, long) override { return kRows; }
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& table, const NSIndexPath& path) override {
        auto cell = std::dynamic_pointer_cast<ArticleCell>(table.dequeueReusableCellWithIdentifier("Article"));
        if (!cell) cell = std::make_shared<ArticleCell>();
        cell->show(path.row);
        return cell;
    }
};

// The table in the application's window, scrolled to an offset and pictured each frame.
class TableScene {
public:
    TableScene() {
        window_->setBackgroundColor(UIColor::whiteColor());  // as the application's window
        window_->makeKeyAndVisible();
        table_->setRowHeight(kRowHeight);
        table_->setDataSource(source_);
        window_->addSubview(table_);
        RunLoop::main()->runPending();
        picture_ = window_->snapshotImage();
    }
    ~TableScene() { window_->setHidden(true); }
    TableScene(const TableScene&) = delete;
    TableScene& operator=(const TableScene&) = delete;

    void frame(double offset) {
        table_->setContentOffset({0, offset});
        RunLoop::main()->runPending();
        picture_ = window_->snapshotImage();
        if (picture_->bitmap().pixels.empty()) std::abort();  // the picture must be made
    }
    const UIImage& picture() const { return *picture_; }

private:
    std::shared_ptr<UIWindow> window_ = std::make_shared<UIWindow>(UIScreen::mainScreen()->bounds());
    std::shared_ptr<UITableView> table_ = std::make_shared<UITableView>(window_->bounds());
    std::shared_ptr<Articles> source_ = std::make_shared<Articles>();
    std::shared_ptr<const UIImage> picture_;
};

// Anchor: the same texts at the same places, drawn by cairo and Pango alone.
class AnchorScene {
public:
    // Lays out every row shown up to `lastOffset` before any frame is timed.
    explicit AnchorScene(double lastOffset) {
        CGRect screen = UIScreen::mainScreen()->bounds();
        double scale = UIScreen::mainScreen()->scale();
        height_ = screen.size.height;
        surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(screen.size.width * scale),
                                              int(screen.size.height * scale));
        cr_ = cairo_create(surface_);
        cairo_scale(cr_, scale, scale);
        options_ = cairo_font_options_create();
        cairo_font_options_set_hint_metrics(options_, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_hint_style(options_, CAIRO_HINT_STYLE_NONE);
        context_ = pango_cairo_create_context(cr_);
        pango_cairo_context_set_font_options(context_, options_);
        const Look& l = look();
        auto description = [](const UIFont& font) {
            PangoFontDescription* d = pango_font_description_new();
            pango_font_description_set_family(d, font.drawingFamily().c_str());
            pango_font_description_set_weight(d, font.isBold() ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
            pango_font_description_set_absolute_size(d, font.pointSize() * PANGO_SCALE);
            return d;
        };
        bold_ = description(*l.nameFont);
        small_ = description(*l.smallFont);
        long lastRow = long((lastOffset + height_) / kRowHeight) + 1;
        for (long row = 0; row <= lastRow; ++row) {
            ArticleTexts t = articleTexts(row);
            rows_.push_back({place(t.name, bold_, l.name, l.text), place(t.price, bold_, l.price, l.text, true),
                             place(t.detail, small_, l.detail, l.gray),
                             place(t.stock, small_, l.stock, row % 7 == 0 ? l.soldOut : l.gray, true)});
        }
        frame(0);  // the first screen drawn before timing, as the table's
    }
    ~AnchorScene() {
        for (auto& row : rows_)
            for (auto& p : row) g_object_unref(p.layout);
        pango_font_description_free(bold_);
        pango_font_description_free(small_);
        g_object_unref(context_);
        cairo_font_options_destroy(options_);
        cairo_destroy(cr_);
        cairo_surface_destroy(surface_);
    }
    AnchorScene(const AnchorScene&) = delete;
    AnchorScene& operator=(const AnchorScene&) = delete;

    void frame(double offset) {
        cairo_set_source_rgb(cr_, 1, 1, 1);
        cairo_paint(cr_);
        long first = long(offset / kRowHeight), last = long((offset + height_) / kRowHeight);
        for (long row = first; row <= last && row < long(rows_.size()); ++row)
            for (const Placed& p : rows_[size_t(row)]) {
                cairo_set_source_rgb(cr_, p.r, p.g, p.b);
                cairo_move_to(cr_, p.rect.origin.x, double(row) * kRowHeight - offset + p.rect.origin.y);
                pango_cairo_show_layout(cr_, p.layout);
            }
        cairo_surface_flush(surface_);
        if (!cairo_image_surface_get_data(surface_)) std::abort();
    }

private:
    struct Placed {
        PangoLayout* layout;
        CGRect rect;
        double r, g, b;
    };
    Placed place(const std::string& text, PangoFontDescription* font, const CGRect& rect, const UIColorPtr& color,
                 bool right = false) {
        PangoLayout* layout = pango_layout_new(context_);
        pango_layout_set_font_description(layout, font);
        pango_layout_set_text(layout, text.c_str(), int(text.size()));
        pango_layout_set_width(layout, int(rect.size.width * PANGO_SCALE));
        pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
        pango_layout_set_alignment(layout, right ? PANGO_ALIGN_RIGHT : PANGO_ALIGN_LEFT);
        auto c = color->rgba();
        return Placed{layout, rect, c[0], c[1], c[2]};
    }

    double height_ = 0;
    cairo_surface_t* surface_ = nullptr;
    cairo_t* cr_ = nullptr;
    cairo_font_options_t* options_ = nullptr;
    PangoContext* context_ = nullptr;
    PangoFontDescription* bold_ = nullptr;
    PangoFontDescription* small_ = nullptr;
    std::vector<std::vector<Placed>> rows_;
};

// The frames of one side: each frame's wall and CPU milliseconds, and each round's sums.
struct Clocks {
    std::vector<double> wallFrames, cpuFrames, wallRounds, cpuRounds;
};

template <typename Scene>
void runRound(Scene& scene, Clocks& clocks, long firstFrame, int frames) {
    double wallSum = 0, cpuSum = 0;
    for (long frame = firstFrame; frame < firstFrame + frames; ++frame) {
        auto wallStart = std::chrono::steady_clock::now();
        double cpuStart = benchframes::threadCpuMillis();
        scene.frame(double(frame) * kStep);
        double cpu = benchframes::threadCpuMillis() - cpuStart;
        double wall = benchframes::millisSince(wallStart);
        clocks.wallFrames.push_back(wall);
        clocks.cpuFrames.push_back(cpu);
        wallSum += wall;
        cpuSum += cpu;
    }
    clocks.wallRounds.push_back(wallSum);
    clocks.cpuRounds.push_back(cpuSum);
}

struct Spread {
    double median, low, high;
};
Spread spreadOf(const std::vector<double>& values) {
    return {benchframes::median(values), *std::min_element(values.begin(), values.end()),
            *std::max_element(values.begin(), values.end())};
}

long numberArgument(int argc, char** argv, const char* prefix, long fallback) {
    size_t n = std::strlen(prefix);
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], prefix, n) == 0) return std::max(1L, std::atol(argv[i] + n));
    return fallback;
}

}  // namespace

int main(int argc, char** argv) {
    benchframes::readPictureArgument(argc, argv);
    const long rounds = numberArgument(argc, argv, "--rounds=", 8);
    const long frames = numberArgument(argc, argv, "--frames=", 75);
    const double lastOffset = double(rounds * frames) * kStep;
    if (lastOffset + UIScreen::mainScreen()->bounds().size.height > double(kRows) * kRowHeight) {
        std::fprintf(stderr, "%ld rounds of %ld frames scroll past the table's %ld rows\n", rounds, frames, kRows);
        return 2;
    }
    std::string only;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--only=", 7) == 0) only = argv[i] + 7;
    if (!only.empty() && only != "table" && only != "anchor") {
        std::fprintf(stderr, "--only= takes table or anchor\n");
        return 2;
    }
    Clocks table, anchor;
    {
        TableScene tableScene;
        AnchorScene anchorScene(lastOffset);
        for (long round = 0; round < rounds; ++round) {
            long first = round * frames + 1;
            if (!only.empty()) {
                if (only == "table") runRound(tableScene, table, first, int(frames));
                else runRound(anchorScene, anchor, first, int(frames));
                std::printf("round %ld: %s %.1f ms CPU (%.1f wall)\n", round + 1, only.c_str(),
                            (only == "table" ? table : anchor).cpuRounds.back(),
                            (only == "table" ? table : anchor).wallRounds.back());
                continue;
            }
            if (round % 2 == 0) {
                runRound(tableScene, table, first, int(frames));
                runRound(anchorScene, anchor, first, int(frames));
            } else {
                runRound(anchorScene, anchor, first, int(frames));
                runRound(tableScene, table, first, int(frames));
            }
            std::printf("round %ld: table %.1f ms CPU (%.1f wall), anchor %.1f ms CPU (%.1f wall), ratio CPU %.2f, "
                        "wall %.2f\n",
                        round + 1, table.cpuRounds.back(), table.wallRounds.back(), anchor.cpuRounds.back(),
                        anchor.wallRounds.back(), table.cpuRounds.back() / anchor.cpuRounds.back(),
                        table.wallRounds.back() / anchor.wallRounds.back());
        }
        if (!benchframes::picturePath().empty() && !tableScene.picture().writePNG(benchframes::picturePath())) {
            std::fprintf(stderr, "picture not written to %s\n", benchframes::picturePath().c_str());
            return 1;
        }
    }
    for (auto [name, clocks] : {std::pair<const char*, const Clocks*>{"table", &table}, {"anchor", &anchor}}) {
        if (clocks->wallFrames.empty()) continue;
        long over = std::count_if(clocks->wallFrames.begin(), clocks->wallFrames.end(),
                                  [](double t) { return t > kBudgetMs; });
        std::printf("%s: median frame %.3f ms CPU, %.3f ms wall; %ld of %zu frames over %.1f ms\n", name,
                    benchframes::median(clocks->cpuFrames), benchframes::median(clocks->wallFrames), over,
                    clocks->wallFrames.size(), kBudgetMs);
    }
    if (!only.empty()) return 0;
    std::vector<double> cpuRatios, wallRatios;
    for (size_t i = 0; i < table.cpuRounds.size(); ++i) {
        cpuRatios.push_back(table.cpuRounds[i] / anchor.cpuRounds[i]);
        wallRatios.push_back(table.wallRounds[i] / anchor.wallRounds[i]);
    }
    Spread cpu = spreadOf(cpuRatios), wall = spreadOf(wallRatios);
    std::printf("ratio table/anchor over %ld rounds of %ld frames: CPU %.2f (%.2f-%.2f), wall %.2f (%.2f-%.2f); "
                "of the median CPU frames %.2f (thread checks %s)\n",
                rounds, frames, cpu.median, cpu.low, cpu.high, wall.median, wall.low, wall.high,
                benchframes::median(table.cpuFrames) / benchframes::median(anchor.cpuFrames),
                threadcheck::kEnabled ? "compiled in" : "left out");
    return 0;
}

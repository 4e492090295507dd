// Drawing a scrolling list: a table of 10,000 article cells fills the phone window and is scrolled 23 points a
// frame for 600 frames; each frame is laid out and drawn into a picture of the window, as a screen is shown.
// The anchor is cairo alone on the same window: the background filled and the same visible texts drawn at the
// same places with Pango layouts made once beforehand, into one surface kept for the whole run. Each benchmark
// times every frame; the median frame of each, the frames over the 16.7 ms budget and the ratio of the medians
// are printed at the end.
//
//     ui_table_drawing [--picture=<file.png>]   also writes the window as it is after the last frame
#include <benchmark/benchmark.h>
#include "FrameTimes.h"
#include <pango/pangocairo.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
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

using namespace benchframes;

using namespace platform;

constexpr long kRows = 10000;
constexpr int kFrames = 600;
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

void BM_ScrollTableOfArticleCells(benchmark::State& state) {
    auto window = std::make_shared<UIWindow>(UIScreen::mainScreen()->bounds());
    window->setBackgroundColor(UIColor::whiteColor());  // as the application's window
    window->makeKeyAndVisible();
    auto table = std::make_shared<UITableView>(window->bounds());
    auto source = std::make_shared<Articles>();
    table->setRowHeight(kRowHeight);
    table->setDataSource(source);
    window->addSubview(table);
    RunLoop::main()->runPending();
    std::shared_ptr<const UIImage> picture = window->snapshotImage();
    auto& times = frameTimes()["table"];
    int frame = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        table->setContentOffset({0, ++frame * kStep});
        RunLoop::main()->runPending();
        picture = window->snapshotImage();
        benchmark::DoNotOptimize(picture->bitmap().pixels.data());
        times.push_back(millisSince(start));
    }
    if (!picturePath().empty() && !picture->writePNG(picturePath())) state.SkipWithError("picture not written");
    window->setHidden(true);
}
BENCHMARK(BM_ScrollTableOfArticleCells)->Iterations(kFrames)->Unit(benchmark::kMillisecond);

// Anchor: the same texts at the same places, drawn by cairo and Pango alone.
void BM_CairoAndPangoAlone(benchmark::State& state) {
    CGRect screen = UIScreen::mainScreen()->bounds();
    double scale = UIScreen::mainScreen()->scale();
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(screen.size.width * scale),
                                                          int(screen.size.height * scale));
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, scale, scale);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    PangoContext* context = pango_cairo_create_context(cr);
    pango_cairo_context_set_font_options(context, options);
    const Look& l = look();
    auto description = [](const UIFont& font) {
        PangoFontDescription* d = pango_font_description_new();
        pango_font_description_set_family(d, font.drawingFamily().c_str());
        pango_font_description_set_weight(d, font.isBold() ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
        pango_font_description_set_absolute_size(d, font.pointSize() * PANGO_SCALE);
        return d;
    };
    PangoFontDescription* bold = description(*l.nameFont);
    PangoFontDescription* small = description(*l.smallFont);
    struct Placed {
        PangoLayout* layout;
        CGRect rect;
        bool right;
        double r, g, b;
    };
    auto place = [&](const std::string& text, PangoFontDescription* font, const CGRect& rect, bool right,
                     const UIColorPtr& color) {
        PangoLayout* layout = pango_layout_new(context);
        pango_layout_set_font_description(layout, font);
        pango_layout_set_text(layout, text.c_str(), int(text.size()));
        pango_layout_set_width(layout, int(rect.size.width * PANGO_SCALE));
        pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
        pango_layout_set_alignment(layout, right ? PANGO_ALIGN_RIGHT : PANGO_ALIGN_LEFT);
        auto c = color->rgba();
        return Placed{layout, rect, right, c[0], c[1], c[2]};
    };
    // Every row the run shows, laid out before the clock starts.
    long lastRow = long((kFrames * kStep + screen.size.height) / kRowHeight) + 1;
    std::vector<std::vector<Placed>> rows;
    for (long row = 0; row <= lastRow; ++row) {
        ArticleTexts t = articleTexts(row);
        rows.push_back({place(t.name, bold, l.name, false, l.text), place(t.price, bold, l.price, true, l.text),
                        place(t.detail, small, l.detail, false, l.gray),
                        place(t.stock, small, l.stock, true, row % 7 == 0 ? l.soldOut : l.gray)});
    }
    auto& times = frameTimes()["anchor"];
    int frame = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        double offset = ++frame * kStep;
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        long first = long(offset / kRowHeight), last = long((offset + screen.size.height) / kRowHeight);
        for (long row = first; row <= last && row < long(rows.size()); ++row)
            for (const Placed& p : rows[size_t(row)]) {
                cairo_set_source_rgb(cr, p.r, p.g, p.b);
                cairo_move_to(cr, p.rect.origin.x, row * kRowHeight - offset + p.rect.origin.y);
                pango_cairo_show_layout(cr, p.layout);
            }
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
        times.push_back(millisSince(start));
    }
    for (auto& row : rows)
        for (auto& p : row) g_object_unref(p.layout);
    pango_font_description_free(bold);
    pango_font_description_free(small);
    g_object_unref(context);
    cairo_font_options_destroy(options);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}
BENCHMARK(BM_CairoAndPangoAlone)->Iterations(kFrames)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchframes::readPictureArgument(argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    double table = 0, anchor = 0;
    for (const auto& [name, times] : benchframes::frameTimes()) {
        double m = benchframes::median(times);
        long over = std::count_if(times.begin(), times.end(), [](double t) { return t > kBudgetMs; });
        std::printf("%s: median frame %.2f ms, %ld of %zu frames over %.1f ms\n", name.c_str(), m, over,
                    times.size(), kBudgetMs);
        (name == "table" ? table : anchor) = m;
    }
    if (table > 0 && anchor > 0)
        std::printf("median frame: table %.2f ms, anchor %.2f ms, ratio %.2f (thread checks %s)\n", table, anchor,
                    table / anchor, threadcheck::kEnabled ? "compiled in" : "left out");
    benchmark::Shutdown();
    return 0;
}

// Drawing the catalogue's list rows: a phone window with a table of a screenful of rows (9 of 66 points) is
// redrawn and pictured, once with catalogue article rows and once with basket position rows (drawn cells bound
// to aggregates whose records have arrived, each with its basket button). The anchor, in the same run, is the
// canvas alone drawing the same texts, lines and pictures at the same places into a picture of the same size,
// without cells, aggregates or views. Each benchmark times every frame; the medians and their ratios to the
// anchor are printed at the end.
//
//     ui_list_cells [--picture=<file.png>]   also writes the window of the article rows after the last frame
#include <benchmark/benchmark.h>
#include "FrameTimes.h"
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>
#include "model/AggregateArticle.h"
#include "model/AggregateArticlePosition.h"
#include "model/AggregateUtil.h"
#include "model/ArticlePosition.h"
#include "model/RArticle.h"
#include "model/RImage.h"
#include "model/RPrice.h"
#include "model/RStock.h"
#include "model/ResourceIds.h"
#include "platform/Bundle.h"
#include "platform/ClassRegistry.h"
#include "platform/RunLoop.h"
#include "platform/ThreadChecker.h"
#include "platform/ui/CGContext.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UIWindow.h"
#include "screens/ScreensClasses.h"
#include "screens/common/CustomArticleCell.h"
#include "screens/common/CustomPickerButton.h"
#include "screens/common/ListCellNaming.h"

namespace {

using namespace benchframes;

using namespace platform;

// Passed to Iterations() of all three benchmarks, so the library doesn't choose a count itself and
// the medians compare equal numbers of frames.
constexpr int kFrames = 300;
constexpr double kRowHeight = 66;
// Ids run from 1 to kRows and kNames holds nine entries read at id - 1, so a larger value needs
// more names first.
constexpr uint32_t kRows = 9;

// The rows' records: every third price a rebate, every third a scale price; each article with an icon.
struct Records {
    // Both maps are filled for ids 1 to kRows. They are read with operator[], which inserts and
    // returns a null record for any other id.
    std::map<uint32_t, RecordPtr<RArticle>> articles;
    std::map<uint32_t, RecordPtr<RPrice>> prices;
    RecordPtr<RImage> icon;
    Records() {
        // If the picture isn't found, the stream yields nothing and the icon record is built from
        // zero bytes; no error is raised here.
        std::ifstream in(Bundle::main()->pathForResource("shop", "png").value_or(""), std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
        icon = std::make_shared<const RImage>(ZDRData::copyOf(std::span<const uint8_t>(bytes)));
        static const char* const kNames[] = {"Cordless Drill 18 V", "Angle Grinder 125 mm", "Screwdriver Set",
                                             "Claw Hammer", "Garden Hose 25 m", "Wood Screws 4 x 40",
                                             "Spirit Level 60 cm", "Utility Knife", "Tape Measure 5 m"};
        for (uint32_t id = 1; id <= kRows; ++id) {
            RArticle::Fields f;
            f.name = kNames[id - 1];
            f.description = "Article " + std::to_string(4000000 + id) + ", with accessories";
            f.supplier = "Ferrum Tools";
            f.unit = id % 2 ? "piece" : "box";
            f.iconId = 1;
            articles[id] = std::make_shared<const RArticle>(std::move(f));
            uint32_t cents = 999 + id * 1234;
            // Ids 2, 5 and 8 get a rebate, 3, 6 and 9 a scale price, and 1, 4 and 7 a plain one.
            // Id 2 has 999 + 2 * 1234 = 3467 cents against 4967; id 3 has 4701, with steps of 4501
            // from 5 and 4301 from 20. The lowest scale price is 4701, so the unsigned
            // subtractions can't wrap.
            prices[id] = id % 3 == 2   ? RPrice::makeRebate(190, cents, cents + 1500, std::nullopt)
                         : id % 3 == 0 ? RPrice::makeScale(190, cents, {{5, cents - 200}, {20, cents - 400}})
                                       : RPrice::makeTyped(0, 190, cents);
        }
    }
};

// Built at the first call, which comes from a benchmark's setup, so reading the icon file falls
// outside the timed frames.
Records& records() {
    static Records r;
    return r;
}

// Answers every load at once with the records above.
class BenchLoads : public AggregateLoads {
public:
    // The setter runs inside this call, so a receiver has its record before load returns. The
    // receiver's interface is tested for each resource; one that doesn't implement the matching
    // interface gets nothing, yet the answer is still true.
    bool load(uint32_t resourceId, const ZDRIdentPtr& key, const std::shared_ptr<Receiver>& receiver) override {
        // The key may come with or without arguments and only its number counts. A key of neither
        // type leaves 0, for which the maps hold no record.
        uint32_t id = 0;
        if (auto* plain = dynamic_cast<const ZDRIdent32*>(key.get())) id = plain->id32();
        if (auto* args = dynamic_cast<const ZDRIdent32WithArgs*>(key.get())) id = args->id32();
        auto& r = records();
        if (resourceId == kResourcePrice) {
            if (auto to = std::dynamic_pointer_cast<PriceReceiver>(receiver)) to->setPrice(r.prices[id], id, false);
        } else if (resourceId == kResourceIcon) {
            // All articles share the one icon, so the requested id is only handed back and never
            // looked up.
            if (auto to = std::dynamic_pointer_cast<IconReceiver>(receiver)) to->setIcon(r.icon, id, false);
        } else if (resourceId == kResourceArticle) {
            if (auto to = std::dynamic_pointer_cast<ArticleReceiver>(receiver)) to->setArticle(r.articles[id], id, false);
        } else if (resourceId == kResourceStock) {
            if (auto to = std::dynamic_pointer_cast<StockReceiver>(receiver))
                to->setStock(std::make_shared<const RStock>(0u), id, false);
        }
        return true;
    }
    // Declines bulk loads and delivers nothing to the receiver.
    bool loadBulk(uint32_t, const std::vector<uint32_t>&, const std::shared_ptr<Receiver>&) override { return false; }
};

// Makes a new cell at each ask, without reusing any, and keeps it in cells so that drawRows can
// redraw the rows directly. The list grows with each ask, so a table asking twice for a row would
// add to the work of a frame.
class Rows : public UITableViewDataSource {
public:
    std::string cellName;
    std::vector<DatasourceElementPtr> elements;
    std::vector<std::shared_ptr<UITableViewCell>> cells;
    long numberOfRowsInSection(UITableView&, long) override { return long(elements.size()); }
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView&, const NSIndexPath& path) override {
        auto cell = listcells::makeListCell(cellName, elements[size_t(path.row)], uint32_t(path.row));
        cells.push_back(cell);
        return cell;
    }
};

// Redraws every row and pictures the window, frame after frame.
void drawRows(benchmark::State& state, const std::string& name, const std::string& cellName,
              std::vector<DatasourceElementPtr> elements) {
    auto loads = std::make_shared<BenchLoads>();
    // Set before any cell exists, so that loads asked for while cells are made and drawn are
    // answered from the records. The elements were already made by the caller.
    AggregateLoads::setShared(loads);
    auto window = std::make_shared<UIWindow>(UIScreen::mainScreen()->bounds());
    window->makeKeyAndVisible();
    auto table = std::make_shared<UITableView>(window->bounds());
    auto source = std::make_shared<Rows>();
    source->cellName = cellName;
    source->elements = std::move(elements);
    table->setRowHeight(kRowHeight);
    table->setDataSource(source);
    window->addSubview(table);
    // The table is filled and pictured once, and work queued by that is run, before timing begins.
    // The frames then measure redrawing alone, and source->cells must be filled by the time the
    // loop starts.
    RunLoop::main()->runPending();
    std::shared_ptr<const UIImage> picture = window->snapshotImage();
    RunLoop::main()->runPending();
    // The name is the key under which main looks the times up again, so both must be spelled
    // alike.
    auto& times = frameTimes()[name];
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        for (auto& cell : source->cells) {
            // An unchecked cast: cellName must name a class derived from CustomArticleCell.
            auto drawn = std::static_pointer_cast<CustomArticleCell>(cell);
            drawn->redraw();
            // A cell may have no button; where it has one, the button is marked for display too,
            // so its drawing counts in the frame.
            if (drawn->button()) drawn->button()->setNeedsDisplay();
        }
        picture = window->snapshotImage();
        // Keeps the compiler from treating the picture as unused.
        benchmark::DoNotOptimize(picture->bitmap().pixels.data());
        times.push_back(millisSince(start));
    }
    // Written after the loop, so the file isn't timed. A failed write marks this benchmark as
    // failed, and the others still run.
    if (name == "article rows" && !picturePath().empty() && !picture->writePNG(picturePath()))
        state.SkipWithError("picture not written");
    // Leaves neither this window nor its loads in place for the next benchmark.
    window->setHidden(true);
    AggregateLoads::setShared(nullptr);
}

std::vector<DatasourceElementPtr> articleElements() {
    std::vector<DatasourceElementPtr> out;
    for (uint32_t id = 1; id <= kRows; ++id)
        out.push_back(AggregateArticle::make(id, records().articles[id], std::make_shared<const RStock>(0u)));
    return out;
}

// The 2 given to each position is the "2" the anchor writes over its cart picture.
std::vector<DatasourceElementPtr> positionElements() {
    std::vector<DatasourceElementPtr> out;
    for (uint32_t id = 1; id <= kRows; ++id)
        out.push_back(AggregateArticlePosition::make(std::make_shared<ArticlePosition>(id, 2), records().articles[id]));
    return out;
}

void BM_ArticleRows(benchmark::State& state) { drawRows(state, "article rows", "ArticleCell", articleElements()); }
BENCHMARK(BM_ArticleRows)->Iterations(kFrames)->Unit(benchmark::kMillisecond);

void BM_PositionRows(benchmark::State& state) {
    drawRows(state, "position rows", "BasketArticlePositionCell", positionElements());
}
BENCHMARK(BM_PositionRows)->Iterations(kFrames)->Unit(benchmark::kMillisecond);

// Anchor: the same texts, lines and pictures at the same places, drawn by the canvas alone.
void BM_CanvasAlone(benchmark::State& state) {
    CGRect screen = UIScreen::mainScreen()->bounds();
    auto& r = records();
    // Pictures, fonts, colours and formatted prices are fetched before the loop, so a frame of the
    // anchor holds drawing only.
    auto icon = r.icon->image();
    auto cart = UIImage::imageNamed("cart_in_stock.png");
    auto bold = UIFont::boldSystemFontOfSize(14), plain = UIFont::systemFontOfSize(14), small = UIFont::systemFontOfSize(10);
    auto black = UIColor::blackColor(), grey = UIColor::grayColor(), red = UIColor::redColor(), white = UIColor::whiteColor();
    struct Line {
        std::string text;
        CGRect rect;
        UIFontPtr font;
        UIColorPtr color;
        NSTextAlignment alignment;
    };
    // D is the width of each of the two columns in the lowest line. For W = 320 it is 207 / 2 - 10
    // = 93.5: the supplier spans 61 to 154.5 and the price 154.5 to 248, which is W - 72, where
    // the unit's text also ends.
    double W = screen.size.width, D = (W - 113) / 2 - 10;
    std::vector<std::vector<Line>> rows;
    for (uint32_t id = 1; id <= kRows; ++id) {
        const auto& a = *r.articles[id];
        std::string price = " " + AggregateUtil::formattedTotalPrice(r.prices[id].get(), 1, false).value_or("");
        // The description ends at W - 138, 6 points before the unit begins. Red goes to ids 2, 5
        // and 8, the ones Records gives a rebate.
        rows.push_back({{a.name(), CGRectMake(61, 4, W - 113, 20), bold, black, NSTextAlignment::Left},
                        {a.description(), CGRectMake(61, 24, W - 199, 20), plain, grey, NSTextAlignment::Left},
                        {a.supplier(), CGRectMake(61, 44, D, 20), plain, grey, NSTextAlignment::Left},
                        {a.unit(), CGRectMake(W - 132, 24, 60, 20), plain, grey, NSTextAlignment::Right},
                        {price, CGRectMake(D + 61, 44, D, 20), plain, id % 3 == 2 ? red : black, NSTextAlignment::Right},
                        {"+5 1.00", CGRectMake(D + 61, 38, D, 20), small, grey, NSTextAlignment::Right}});
    }
    auto& times = frameTimes()["anchor"];
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        // A new context each frame, at the screen's scale, so making the bitmap is part of the
        // time.
        UIGraphicsBeginImageContextWithOptions(screen.size, true, UIScreen::mainScreen()->scale());
        CGContext& c = *UIGraphicsGetCurrentContext();
        c.setFillColor(white);
        c.fillRect(screen);
        for (uint32_t row = 0; row < rows.size(); ++row) {
            // Each row moves the origin from the top of the screen. Without the save and restore
            // the moves would add up: row 2 would start at 66 + 132 = 198 instead of 132.
            c.saveGState();
            c.translateCTM(0, row * kRowHeight);
            c.setFillColor(row % 2 ? white : UIColor::colorWithWhite(0.95));
            c.fillRect(CGRectMake(0, 0, W, kRowHeight));
            // A white strip under the icon, covering the shade that even rows have just been
            // given.
            c.setFillColor(white);
            c.fillRect(CGRectMake(0, 0, 54, kRowHeight));
            c.drawImage(CGRectMake(2, 8, 50, 50), icon);
            for (const auto& line : rows[row]) {
                c.setFillColor(line.color);
                c.drawText(line.text, line.rect, line.font, NSLineBreakMode::TruncateTail, line.alignment);
            }
            c.setStrokeColor(black);
            c.beginPath();
            // A line across the price column, along the top edge of the price's rectangle; for W =
            // 320 from 154.5 to 248.
            c.moveToPoint(D + 61, 44);
            c.addLineToPoint(2 * D + 61, 44);
            c.drawPath(CGPathDrawingMode::Stroke);
            // Drawn before the number, which has to lie on top of it.
            c.drawImage(CGRectMake(W - 50, 13, 40, 40), cart);
            c.setFillColor(white);
            c.drawText("2", CGRectMake(W - 50, 18, 40, 20), bold, NSLineBreakMode::TruncateTail, NSTextAlignment::Center);
            c.restoreGState();
        }
        // The picture must be taken while the context is still current; ending it afterwards keeps
        // contexts from piling up over the frames.
        auto picture = UIGraphicsGetImageFromCurrentImageContext();
        UIGraphicsEndImageContext();
        benchmark::DoNotOptimize(picture->bitmap().pixels.data());
        times.push_back(millisSince(start));
    }
}
BENCHMARK(BM_CanvasAlone)->Iterations(kFrames)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Comes first because it removes the library's own flags from argv, leaving the rest for
    // readPictureArgument.
    benchmark::Initialize(&argc, argv);
    benchframes::readPictureArgument(argc, argv);
    platform::RunLoop::main();
    // Must precede the benchmarks, which ask for their cells by class name.
    registerScreensClasses(platform::ClassRegistry::shared());
    benchmark::RunSpecifiedBenchmarks();
    // If a filter left the anchor out, operator[] adds an empty entry here, and the loop below
    // lists it with 0 frames.
    double anchor = benchframes::median(benchframes::frameTimes()["anchor"]);
    for (const auto& [name, times] : benchframes::frameTimes())
        std::printf("%s: median frame %.2f ms over %zu frames\n", name.c_str(), benchframes::median(times), times.size());
    for (const char* name : {"article rows", "position rows"})
        if (anchor > 0)
            std::printf("%s against the canvas alone: ratio %.2f (thread checks %s)\n", name,
                        benchframes::median(benchframes::frameTimes()[name]) / anchor, threadcheck::kEnabled ? "compiled in" : "left out");
    benchmark::Shutdown();
    return 0;
}

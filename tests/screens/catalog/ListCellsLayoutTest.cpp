// Where the drawn rows put their texts, lines and backgrounds, recorded for demo articles in a 320 × 66 row:
// the catalogue row's plain, rebate and scale prices, the position row's prices, the highlight offset, the
// zebra stripes and what a row without records draws.
#include <algorithm>
#include <map>
#include "model/User.h"
#include "model/AggregateArticlePosition.h"
#include "model/ArticlePosition.h"
#include "model/RPrice.h"
#include "platform/ui/FitCheck.h"
#include "platform/ui/RecordingContext.h"
#include "platform/ui/TextMeasurer.h"
#include "screens/DemoCatalogueFixture.h"
#include "screens/catalog/CustomArticlePositionCell.h"
#include "screens/checkout/CustomFullfillmentArticlePositionCell.h"
#include "screens/common/CustomArticleCell.h"
#include "screens/common/ListCellAggregate.h"
#include "screens/common/ListCellNaming.h"

using namespace platform;

namespace {

struct Text {
    double x, y, w, h;
    std::array<double, 4> rgba;
    double size;
};

// The texts of a recording by their words, with their rectangles, colours and sizes.
std::map<std::string, Text> textsOf(const RecordingContext& recording) {
    std::map<std::string, Text> texts;
    std::array<double, 4> fill{};
    for (const auto& op : recording.ops()) {
        if (op.name == "setFillColor" && op.color) fill = op.color->rgba();
        if (op.name == "drawText")
            texts[op.text] = Text{op.numbers[0], op.numbers[1], op.numbers[2], op.numbers[3], fill, op.font->pointSize()};
    }
    return texts;
}

// The lines stroked: from x, to x, at y.
std::vector<std::array<double, 3>> linesOf(const RecordingContext& recording) {
    std::vector<std::array<double, 3>> lines;
    const RecordingContext::Op* from = nullptr;
    for (const auto& op : recording.ops()) {
        if (op.name == "moveToPoint") from = &op;
        if (op.name == "addLineToPoint" && from) lines.push_back({from->numbers[0], op.numbers[0], op.numbers[1]});
    }
    return lines;
}

const std::array<double, 4> kBlack{0, 0, 0, 1}, kRed{1, 0, 0, 1};
const std::array<double, 4> kGrey{128 / 255.0, 128 / 255.0, 128 / 255.0, 1};

class ListCellsLayoutTest : public screenstest::DemoCatalogueFixture {
protected:
    RecordingContext draw(CustomTableViewCell& cell, uint32_t row, bool highlighted) {
        RecordingContext recording;
        cell.drawBackground(recording, CGRectMake(0, 0, 320, 66), row, highlighted);
        return recording;
    }
    // A catalogue row of the article, once its price has arrived.
    std::shared_ptr<CustomTableViewCell> articleRow(uint32_t id) {
        auto made = article(id);
        RunLoop::runUntil([&] { return made->price() != nullptr; }, std::chrono::seconds(10));
        return cellFor("ArticleCell", made);
    }
    std::shared_ptr<CustomTableViewCell> cellFor(const std::string& name, const std::shared_ptr<AggregateObject>& element) {
        auto cell = std::dynamic_pointer_cast<CustomTableViewCell>(listcells::makeListCell(name, element, 0));
        EXPECT_NE(cell, nullptr) << name;
        // The application's services, as the screen a row shows in hands them (whether prices show).
        if (cell) cell->setServices(delegate->screenServices());
        return cell;
    }
    std::shared_ptr<AggregateArticlePosition> position(uint32_t articleId, uint32_t number) {
        auto made = AggregateArticlePosition::make(std::make_shared<ArticlePosition>(articleId, number));
        RunLoop::runUntil([&] { return made->article() && made->price() && made->stock(); }, std::chrono::seconds(10));
        return made;
    }
};

TEST_F(ListCellsLayoutTest, TheCatalogueRowPlacesItsTextsAndPrices) {
    launchSynced();
    // The demo shop speaks German: amounts have a decimal comma.
    // D = (320 − 113) / 2 − 10 = 93.5: the price column runs from 154.5 to 248.
    auto grinder = articleRow(3);
    ASSERT_NE(grinder, nullptr);
    auto recorded = draw(*grinder, 0, false);
    auto texts = textsOf(recorded);
    ASSERT_TRUE(texts.count("Winkelschleifer 125 mm"));
    const auto& name = texts["Winkelschleifer 125 mm"];
    EXPECT_EQ((std::array<double, 5>{name.x, name.y, name.w, name.h, name.size}), (std::array<double, 5>{61, 4, 207, 20, 14}));
    EXPECT_EQ(name.rgba, kBlack);
    // The supplier below the description, at least its designed column wide (it may take what the price leaves).
    ASSERT_TRUE(texts.count("Ferrum Tools"));
    EXPECT_GE(texts["Ferrum Tools"].y, 44);
    EXPECT_GE(texts["Ferrum Tools"].w, 93.5);
    EXPECT_EQ(texts["Ferrum Tools"].rgba, kGrey);
    EXPECT_EQ(texts["Stück"].x, 188);
    // The description stops before the unit.
    const auto description = std::find_if(texts.begin(), texts.end(), [](const auto& t) { return t.first.rfind("850 W mit", 0) == 0; });
    ASSERT_NE(description, texts.end());
    EXPECT_EQ(description->second.w, 121);
    // A rebate: the old amount small, without currency, struck through; the new one red with its currency.
    ASSERT_TRUE(texts.count("64,99"));
    EXPECT_EQ((std::array<double, 4>{texts["64,99"].x, texts["64,99"].y, texts["64,99"].w, texts["64,99"].size}),
              (std::array<double, 4>{154.5, 38, 93.5, 10}));
    ASSERT_TRUE(texts.count("Euro 49,99"));
    EXPECT_EQ(texts["Euro 49,99"].y, 47);
    EXPECT_EQ(texts["Euro 49,99"].rgba, kRed);
    auto lines = linesOf(recorded);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0][1], 248);
    EXPECT_EQ(lines[0][2], 44);
    EXPECT_NEAR(248 - lines[0][0], sizeWithFont("64,99", UIFont::systemFontOfSize(10)).width, 1e-9);

    // A plain price: one black line with currency.
    auto hammer = textsOf(draw(*articleRow(6), 0, false));
    ASSERT_TRUE(hammer.count("Euro 18,99"));
    EXPECT_EQ((std::array<double, 3>{hammer["Euro 18,99"].x, hammer["Euro 18,99"].y, hammer["Euro 18,99"].size}),
              (std::array<double, 3>{154.5, 44, 14}));
    EXPECT_EQ(hammer["Euro 18,99"].rgba, kBlack);

    // A scale price: its base price, and the scale steps that fit above it.
    auto screws = textsOf(draw(*articleRow(7), 0, false));
    EXPECT_TRUE(screws.count("Euro 24,99"));
    EXPECT_EQ(screws["Euro 24,99"].y, 47);
    EXPECT_TRUE(screws.count("+5 22,99") || screws.count("+5 22,99  +20 19,99"));

    // A warehouse price whose entry is a scale price: the entry's base price and steps, as for the screws (not
    // the warehouse record's own amount, which is none: "Euro 0,00" under "Euro 24,99").
    auto light = textsOf(draw(*articleRow(27), 0, false));
    EXPECT_TRUE(light.count("Euro 24,99"));
    EXPECT_EQ(light["Euro 24,99"].y, 47);
    EXPECT_EQ(light["Euro 24,99"].size, 14);
    EXPECT_TRUE(light.count("+2 21,99"));
    EXPECT_FALSE(light.count("Euro 0,00"));

    // An article without an icon (the screws) keeps the picture column: the placeholder in the icon's place.
    auto screwsRow = draw(*articleRow(7), 0, false);
    std::vector<CGRect> pictures;
    for (const auto& op : screwsRow.ops())
        if (op.name == "drawImage") pictures.push_back(CGRectMake(op.numbers[0], op.numbers[1], op.numbers[2], op.numbers[3]));
    ASSERT_EQ(pictures.size(), 1u);
    EXPECT_LE(CGRectGetMaxX(pictures[0]), 52);
}

// An article sold in steps is bought one step at the least: the row's price is what a piece costs at that
// quantity. The wood screws, sold in tens with a first scale step from 10, cost 4,49 a piece however few are
// bought, never their base price 4,99; the LED bulbs, sold in pairs below their first step from 4, do cost theirs.
TEST_F(ListCellsLayoutTest, AScaleRowShowsThePriceOfTheSmallestQuantityThatCanBeBought) {
    launchSynced();
    struct Case {
        uint32_t id;
        const char* shown;
        const char* never;
    };
    for (const Case& c : {Case{9, "Euro 4,49", "Euro 4,99"}, Case{24, "Euro 3,99", "Euro 3,49"}}) {
        auto row = articleRow(c.id);
        ASSERT_NE(row, nullptr);
        for (double height : {66.0, 80.0}) {
            RecordingContext recording;
            row->drawBackground(recording, CGRectMake(0, 0, 320, height), 0, false);
            auto texts = textsOf(recording);
            EXPECT_TRUE(texts.count(c.shown)) << c.id << " at " << height;
            EXPECT_FALSE(texts.count(c.never)) << c.id << " at " << height;
        }
    }
}

// A row of the height of the demo's lists (80 points) has room for the scale steps below the base price: they no
// longer touch the unit above it.
TEST_F(ListCellsLayoutTest, AHighRowPutsTheScaleStepsBelowTheBasePrice) {
    launchSynced();
    auto screws = articleRow(7);
    ASSERT_NE(screws, nullptr);
    RecordingContext recording;
    screws->drawBackground(recording, CGRectMake(0, 0, 320, 80), 0, false);
    auto texts = textsOf(recording);
    ASSERT_TRUE(texts.count("Euro 24,99"));
    EXPECT_EQ(texts["Euro 24,99"].y, 44);
    const Text* steps = nullptr;
    for (const auto& [text, placed] : texts)
        if (text.rfind("+5 22,99", 0) == 0) steps = &placed;
    ASSERT_NE(steps, nullptr);
    EXPECT_EQ(steps->y, CustomArticleCell::kStepsBelowTop);
    EXPECT_EQ(steps->size, CustomArticleCell::kStepsFontSize);
    EXPECT_LE(steps->y + steps->h, 80);
    EXPECT_GE(steps->y, texts["Stück"].y + 20);  // below the unit's line and the base price's top
}

// A row of the demo's lists' height, on the phone's and the tablet's width: the rebate's red price stands where a
// plain price stands, clear of the unit above it, and the old amount, struck through, below it within the row.
TEST_F(ListCellsLayoutTest, AHighRowPutsARebatesOldAmountBelowItsPrice) {
    launchSynced();
    auto grinder = articleRow(3);
    ASSERT_NE(grinder, nullptr);
    for (double width : {320.0, 768.0}) {
        SCOPED_TRACE(width);
        RecordingContext recording;
        grinder->drawBackground(recording, CGRectMake(0, 0, width, 80), 0, false);
        auto texts = textsOf(recording);
        const double column = (width - 113) / 2 - 10, right = 2 * column + 61;
        ASSERT_TRUE(texts.count("Euro 49,99") && texts.count("64,99") && texts.count("Stück"));
        const Text& now = texts["Euro 49,99"];
        const Text& old = texts["64,99"];
        EXPECT_EQ((std::array<double, 3>{now.x, now.y, now.w}), (std::array<double, 3>{column + 61, 44, column}));
        EXPECT_EQ(now.rgba, kRed);
        EXPECT_GE(now.y, texts["Stück"].y + 20) << "clear of the unit";
        EXPECT_EQ((std::array<double, 3>{old.x, old.y, old.size}),
                  (std::array<double, 3>{column + 61, CustomArticleCell::kOldPriceBelowTop, 10}));
        EXPECT_LE(old.y + CustomArticleCell::kOldPriceLineHeight, 80);
        auto lines = linesOf(recording);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0][1], right);
        EXPECT_EQ(lines[0][2], CustomArticleCell::kOldPriceBelowTop + 6) << "the stroke through the old amount";
    }
}

// A price of a kind this version cannot read has no amount: its texts are empty, never the currency alone
// ("Euro ") in a row's price column, while a readable price keeps its currency.
TEST_F(ListCellsLayoutTest, APriceWithoutAnAmountShowsNoCurrencyAlone) {
    launchSynced();
    auto unreadable = RPrice::makeTyped(5, 80, 1899);
    auto plain = RPrice::makeTyped(RPrice::kPlain, 0, 1899);
    EXPECT_EQ(cellprices::priceText(*unreadable, false), "");
    EXPECT_EQ(cellprices::priceText(*unreadable, true), "");
    EXPECT_EQ(cellprices::priceText(*plain, false), "Euro 18,99");
    RecordingContext recording;
    cellprices::drawPositionPrice(recording, *unreadable, 154.5, 93.5, 0);
    for (const auto& [text, placed] : textsOf(recording)) EXPECT_EQ(text, "") << "drawn at " << placed.y;
}

TEST_F(ListCellsLayoutTest, RowsLeaveThePricesOutWhileTheUserHidesThem) {
    launchSynced();
    auto user = delegate->lUser();
    ASSERT_NE(user, nullptr);
    // A shop that lets users hide prices, and a user allowed to see them.
    const auto shopEnvironment = User::environment();
    ASSERT_NE(shopEnvironment, nullptr);
    auto hiding = std::make_shared<UserEnvironment>(*shopEnvironment);
    hiding->catalogBoolean = [base = shopEnvironment->catalogBoolean](const std::string& name) {
        return name == "userCanHidePrices" || (base && base(name));
    };
    hiding->pricePermissionLevel = [] { return 1; };
    User::setEnvironment(hiding);
    user->setPriceHidden(true);
    auto hammer = textsOf(draw(*articleRow(6), 0, false));
    EXPECT_TRUE(hammer.count("Klauenhammer")) << "the row itself stays";
    EXPECT_FALSE(hammer.count("Euro 18,99"));
    auto rebate = draw(*cellFor("BasketArticlePositionCell", position(3, 4)), 0, false);
    EXPECT_FALSE(textsOf(rebate).count("Euro 49,99"));
    EXPECT_TRUE(linesOf(rebate).empty()) << "no struck old price either";

    user->setPriceHidden(false);
    EXPECT_TRUE(textsOf(draw(*articleRow(6), 0, false)).count("Euro 18,99"));
    User::setEnvironment(shopEnvironment);

    // The demo shop shows guests no prices.
    delegate->didLogout();
    RunLoop::main()->runPending();
    ASSERT_FALSE(user->isPriceVisible());
    EXPECT_FALSE(textsOf(draw(*articleRow(6), 0, false)).count("Euro 18,99"));
}

TEST_F(ListCellsLayoutTest, BackgroundsStripeAndAHighlightedRowMovesDown) {
    launchSynced();
    auto cell = articleRow(6);
    ASSERT_NE(cell, nullptr);
    const auto& look = CustomTableViewCell::look();
    struct Row {
        uint32_t row;
        bool highlighted;
        UIColorPtr fill;
        double height, nameTop;
    };
    // The demo phone is a retina screen: a highlighted row's content moves down half a point.
    const Row rows[] = {{0, false, look.zebra2, 66, 4}, {1, false, look.zebra1, 66, 4}, {2, false, look.zebra2, 66, 4},
                        {1, true, look.selectedColor, 68, 4.5}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.row * 10 + r.highlighted);
        auto recorded = draw(*cell, r.row, r.highlighted);
        ASSERT_GE(recorded.ops().size(), 2u);
        EXPECT_EQ(recorded.ops()[0].color->rgba(), r.fill->rgba());
        EXPECT_EQ(recorded.ops()[1].name, "fillRect");
        EXPECT_EQ(recorded.ops()[1].numbers[3], r.height);
        EXPECT_EQ(textsOf(recorded)["Klauenhammer"].y, r.nameTop);
    }
}

TEST_F(ListCellsLayoutTest, PositionRowsShowTheNewPriceAboveTheStruckOldOne) {
    launchSynced();
    // The prices are for one unit whatever the position's quantity.
    for (const char* name : {"ArticlePositionCell", "BasketArticlePositionCell", "FullfillmentArticlePositionCell"}) {
        SCOPED_TRACE(name);
        auto cell = cellFor(name, position(3, 4));
        ASSERT_NE(cell, nullptr);
        auto recorded = draw(*cell, 0, false);
        auto texts = textsOf(recorded);
        ASSERT_TRUE(texts.count("Euro 49,99"));
        ASSERT_TRUE(texts.count("Euro 64,99"));
        EXPECT_EQ(texts["Euro 49,99"].rgba, kRed);
        EXPECT_EQ(texts["Euro 49,99"].y, 37);
        EXPECT_EQ(texts["Euro 64,99"].rgba, kBlack);
        // Below the new price's 14-point line, not into it.
        EXPECT_EQ(texts["Euro 64,99"].y, 52);
        bool struck = false;
        for (const auto& line : linesOf(recorded)) struck = struck || line[2] == 58;
        EXPECT_TRUE(struck);
    }
    // The fulfilment row's quantity stands on its picture at the right edge, in white.
    auto fulfilment = cellFor("FullfillmentArticlePositionCell", position(1, 4));
    auto texts = textsOf(draw(*fulfilment, 0, false));
    ASSERT_TRUE(texts.count("4"));
    EXPECT_EQ((std::array<double, 4>{texts["4"].x, texts["4"].y, texts["4"].w, texts["4"].h}),
              (std::array<double, 4>{270, 23, 40, 20}));
    EXPECT_EQ(texts["4"].rgba, (std::array<double, 4>{1, 1, 1, 1}));
}

TEST_F(ListCellsLayoutTest, AUnitWiderThanItsColumnShowsWholeAndTheDescriptionGivesWay) {
    launchSynced();
    // The wood screws come by the box: "Schachtel" needs more than the unit's 60 points (63 in the fixed metric,
    // 69 in the drawing font). It keeps its right edge and widens leftwards; the description stops 6 short of it.
    const double unitWidth = sizeWithFont("Schachtel", UIFont::systemFontOfSize(14)).width;
    ASSERT_GT(unitWidth, 60);
    struct Case {
        const char* cell;
        std::shared_ptr<AggregateObject> row;
        double right;
    } cases[] = {{"ArticleCell", article(9), 248},
                 {"BasketArticlePositionCell", position(9, 10), 248},
                 {"FullfillmentArticlePositionCell", position(9, 10), 268}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cell);
        RunLoop::runUntil([&] { return listcell::price(*c.row) != nullptr; }, std::chrono::seconds(10));
        auto cell = cellFor(c.cell, c.row);
        ASSERT_NE(cell, nullptr);
        auto texts = textsOf(draw(*cell, 0, false));
        ASSERT_TRUE(texts.count("Schachtel"));
        const auto& unit = texts["Schachtel"];
        EXPECT_GE(unit.w, unitWidth);
        EXPECT_DOUBLE_EQ(unit.x + unit.w, c.right);
        ASSERT_TRUE(texts.count("Verzinkt"));
        EXPECT_DOUBLE_EQ(texts["Verzinkt"].x + texts["Verzinkt"].w, unit.x - 6);
    }
    // A unit that fits keeps the designed column.
    auto drill = textsOf(draw(*cellFor("BasketArticlePositionCell", position(1, 1)), 0, false));
    EXPECT_EQ(drill["Stück"].x, 188);
    EXPECT_EQ(drill["Stück"].w, 60);
}

// A line of a list, the favourites, the basket or an order whose article a sync took out of the catalogue: its
// row says so where the name stands, with the placeholder picture, and shows no price; so does a row made later
// for the same line (a table makes a new row each time one scrolls in), which the failed load is not told again.
TEST_F(ListCellsLayoutTest, ARowWhoseArticleIsGoneSaysSo) {
    launchSynced();
    const std::string note = "Artikel nicht mehr im Sortiment";
    for (const char* name : {"ArticlePositionCell", "BasketArticlePositionCell", "ListArticlePositionCell"}) {
        SCOPED_TRACE(name);
        auto gone = AggregateArticlePosition::make(std::make_shared<ArticlePosition>(990001, 3));
        auto cell = cellFor(name, gone);
        ASSERT_NE(cell, nullptr);
        RunLoop::main()->runPending();  // the row's content update, which listens to the line
        ASSERT_TRUE(RunLoop::runUntil([&] { return textsOf(draw(*cell, 0, false)).count(note) == 1; },
                                      std::chrono::seconds(10)));
        auto recorded = draw(*cell, 0, false);
        auto texts = textsOf(recorded);
        // Over the name's and the description's lines, wrapped rather than cut.
        EXPECT_EQ((std::array<double, 4>{texts[note].x, texts[note].y, texts[note].w, texts[note].h}),
                  (std::array<double, 4>{61, 4, 207, 40}));
        EXPECT_EQ(texts[note].rgba, kGrey);
        size_t pictures = 0;
        for (const auto& op : recorded.ops()) pictures += op.name == "drawImage";
        EXPECT_EQ(pictures, 1u) << "the placeholder in the picture column";
        EXPECT_EQ(cell->accessibilityLabel(), note);

        auto later = cellFor(name, gone);
        ASSERT_NE(later, nullptr);
        RunLoop::main()->runPending();
        EXPECT_TRUE(textsOf(draw(*later, 0, false)).count(note)) << "a row made after the failure";
    }
    // A line whose failure came before any row listened (a table that lays its rows out a turn later): the row
    // learns it all the same.
    struct FailureHeard : ArticleListener {
        bool heard = false;
        void updatedArticle(const RecordPtr<RArticle>&, AggregateObject&) override {}
        void loadArticleError(const platform::ErrorPtr&, AggregateObject&) override { heard = true; }
    };
    auto early = AggregateArticlePosition::make(std::make_shared<ArticlePosition>(990002, 1));
    auto heard = std::make_shared<FailureHeard>();
    auto listening = early->addArticleListener(heard);
    (void)listcell::article(*early);
    ASSERT_TRUE(RunLoop::runUntil([&] { return heard->heard; }, std::chrono::seconds(10)));
    auto late = cellFor("ListArticlePositionCell", early);
    ASSERT_NE(late, nullptr);
    EXPECT_TRUE(RunLoop::runUntil([&] { return textsOf(draw(*late, 0, false)).count(note) == 1; }, std::chrono::seconds(10)));

    // A line whose article is there shows its name, never the note.
    auto drill = textsOf(draw(*cellFor("BasketArticlePositionCell", position(1, 1)), 0, false));
    EXPECT_FALSE(drill.count(note));
    EXPECT_FALSE(drill.empty());
}

TEST_F(ListCellsLayoutTest, ARowWithoutRecordsDrawsOnlyItsBackground) {
    launchSynced();
    auto cell = std::dynamic_pointer_cast<CustomTableViewCell>(listcells::makeListCell("ArticleCell", nullptr, 0));
    ASSERT_NE(cell, nullptr);
    auto recorded = draw(*cell, 0, false);
    EXPECT_TRUE(textsOf(recorded).empty());
    EXPECT_EQ(recorded.ops().size(), 2u);  // the stripe's colour and fill
}

// Where a drawn text's letters lie: its rectangle narrowed to the text as aligned there, one line high.
CGRect inkOfDrawnText(const RecordingContext::Op& op) {
    const double x = op.numbers[0], w = op.numbers[2];
    const double wide = std::min(w, sizeWithFont(op.text, op.font).width);
    const auto alignment = NSTextAlignment(int(op.numbers[5]));
    const double left = alignment == NSTextAlignment::Right ? x + w - wide : alignment == NSTextAlignment::Center ? x + (w - wide) / 2 : x;
    return CGRectMake(left, op.numbers[1], wide, op.font->lineHeight());
}

// The rows' long texts read whole: a description too long for its line shrinks (not below 11 points) or, in a row of
// the lists' height, goes on a second line beside the price with the supplier below it; a supplier takes the room
// the price leaves. On the phone, on the phone's row narrowed by the delete control (282 points) and on the
// tablet's, for the catalogue's rows and the lists': no text is cut, none runs into another, all stay in the row.
TEST_F(ListCellsLayoutTest, LongTextsReadWholeWithinTheRow) {
    launchSynced();
    for (const char* name : {"ArticleCell", "ArticlePositionCell"})
        for (uint32_t id : {1u, 2u, 3u, 4u, 6u})
            for (double width : {320.0, 282.0, 384.0}) {
                SCOPED_TRACE(std::string(name) + " " + std::to_string(id) + " " + std::to_string(width));
                std::shared_ptr<AggregateObject> row;
                if (std::string(name) == "ArticleCell") row = article(id);
                else row = position(id, 1);
                RunLoop::runUntil([&] { return listcell::article(*row) && listcell::price(*row); }, std::chrono::seconds(10));
                auto record = listcell::article(*row);
                ASSERT_NE(record, nullptr);
                auto cell = cellFor(name, row);
                ASSERT_NE(cell, nullptr);
                RecordingContext recording;
                cell->drawBackground(recording, CGRectMake(0, 0, width, 80), 0, false);
                std::vector<std::pair<std::string, CGRect>> inks;
                for (const auto& op : recording.ops()) {
                    if (op.name != "drawText") continue;
                    EXPECT_LE(sizeWithFont(op.text, op.font).width, op.numbers[2] + 1e-6) << "cut: " << op.text;
                    // Cut only between words, only in the row narrowed by the delete control, where a word
                    // ("Sicherheitsschalter") is wider than the room beside the price.
                    if (size_t cut = op.text.find("\u2026"); cut != std::string::npos) {
                        EXPECT_EQ(width, 282) << op.text;
                        const std::string kept = op.text.substr(0, cut);
                        EXPECT_TRUE(record->description().rfind(kept + " ", 0) == 0) << op.text;
                        inks.emplace_back(record->description(), CGRectZero);
                        continue;
                    }
                    EXPECT_GE(op.font->pointSize(), 10) << op.text;
                    inks.emplace_back(op.text, inkOfDrawnText(op));
                }
                bool whole = false;
                for (size_t i = 0; i < inks.size(); ++i) {
                    whole = whole || inks[i].first == record->description();
                    if (i + 1 < inks.size()) whole = whole || inks[i].first + " " + inks[i + 1].first == record->description();
                }
                EXPECT_TRUE(whole) << record->description();
                std::erase_if(inks, [](const auto& ink) { return CGRectIsEmpty(ink.second); });
                for (size_t i = 0; i < inks.size(); ++i) {
                    const CGRect& ink = inks[i].second;
                    EXPECT_TRUE(ink.origin.x >= 0 && ink.origin.y >= 0 && CGRectGetMaxX(ink) <= width && CGRectGetMaxY(ink) <= 80)
                        << inks[i].first;
                    for (size_t j = i + 1; j < inks.size(); ++j) {
                        // The article's texts against each other and the price (the prices' own places are the
                        // price tests' matter).
                        auto articleText = [&](const std::string& text) {
                            return text == record->name() || text == record->supplier() ||
                                   record->description().find(text) != std::string::npos;
                        };
                        if (!articleText(inks[i].first) && !articleText(inks[j].first)) continue;
                        // As the driver judges it: more than a sliver across and a quarter line up and down.
                        CGRect common = CGRectIntersection(inks[i].second, inks[j].second);
                        const double quarter = std::min(inks[i].second.size.height, inks[j].second.size.height) / 4;
                        EXPECT_FALSE(common.size.width > 2 && common.size.height > quarter)
                            << inks[i].first << " over " << inks[j].first;
                    }
                }
            }
}

// How a row sets a text that does not fit (the fixed metric: a character is half the size wide, a line 1.25 sizes
// high): a point smaller at a time on one line, then two lines broken between words where the room holds them,
// else cut after the last whole word, so that "650 W" never shows as "65".
TEST(RowTextFitting, ShrinksWrapsOrCutsBetweenWords) {
    platform::ScopedFixedTextMetric fixed;
    struct Case {
        const char* text;
        double width, room;
        double size;
        std::vector<std::string> lines;
    } cases[] = {
        {"Bürstenlos, 180 Nm", 121, 0, 13, {"Bürstenlos, 180 Nm"}},
        {"Zwei Akkus und Ladegerät", 121, 40, 14, {"Zwei Akkus und", "Ladegerät"}},
        {"Zwei Akkus und Ladegerät", 121, 30, 12, {"Zwei Akkus und", "Ladegerät"}},
        {"Pendelhub, 650 W", 80, 0, 11, {"Pendelhub\u2026"}},
        {"Pendelhub, 650 W", 80, 40, 14, {"Pendelhub,", "650 W"}},
        {"Sicherheitsschalter", 60, 40, 11, {"Sicherheitsschalter"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " in " + std::to_string(c.width));
        auto fitted = celldrawing::fitRowText(c.text, UIFont::systemFontOfSize(14), c.width, c.width, c.room);
        EXPECT_EQ(fitted.font->pointSize(), c.size);
        EXPECT_EQ(fitted.lines, c.lines);
    }
}

// While editing, the row's stripe reaches under the delete control (the row's own white showed there) and its
// content starts right of the control.
TEST_F(ListCellsLayoutTest, AnEditedRowsStripeReachesUnderTheDeleteControl) {
    launchSynced();
    auto cell = cellFor("ArticlePositionCell", position(6, 1));
    ASSERT_NE(cell, nullptr);
    cell->setFrame(CGRectMake(0, 0, 320, 80));
    cell->setRowIndex(1);
    cell->setEditingStyle(UITableViewCellEditingStyle::Delete);
    cell->setEditing(true);
    cell->layoutIfNeeded();
    const double control = cell->editingControlRect().size.width;
    ASSERT_GT(control, 0);
    auto& view = *cell->contentDrawingView();
    view.layer()->setNeedsDisplay();
    view.layer()->display();
    const RecordingContext::Op* stripe = nullptr;
    for (const auto& op : view.layer()->drawnContent()->ops())
        if (op.name == "fillRect" && !stripe) stripe = &op;
    ASSERT_NE(stripe, nullptr);
    // Across the row, in the row's points.
    const double viewX = cell->contentView()->frame().origin.x + view.frame().origin.x;
    EXPECT_EQ((std::array<double, 2>{viewX + stripe->numbers[0], stripe->numbers[2]}), (std::array<double, 2>{0, 320}));
    bool named = false;
    for (const auto& run : drawnTextRuns(view))
        if (run.text == "Klauenhammer") {
            named = true;
            EXPECT_DOUBLE_EQ(viewX + run.rect.origin.x, 61 + control) << "right of the control";
        }
    EXPECT_TRUE(named);
}

}  // namespace

// The scan screen: what each code read opens (a search, or a web address after the user confirms), the result
// overlay's count line and layout, searching again after a reset, the device test, and its picture.
#include "screens/ScreensTestSupport.h"
#include "foundation/ZDRDevice.h"
#include "platform/ClassRegistry.h"
#include "platform/DeviceProfile.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UITableViewCell.h"
#include "model/AggregateArticle.h"
#include "model/AggregateArticlePosition.h"
#include "model/RArticle.h"
#include "screens/catalog/ZDRScanViewController.h"
#include "screens/checkout/CheckoutScreens.h"
#include "toolkit/AsyncTableViewCell.h"

using namespace screenstest;
using namespace platform;

namespace {

// A search whose hits the test sets per query: rows of plain cells, reported at once as the real one reports
// when all its resources have answered.
class ScriptedSearch : public SearchDatasource {
public:
    static inline std::map<std::string, long> hits;
    static inline std::vector<std::string> queries;
    void searchWithQuery(const ZDRQueryPtr& search) override {
        const std::string& query = search->originalString();
        queries.push_back(query);
        rows_ = hits.count(query) ? hits[query] : 0;
        if (auto owner = searchDatasourceDelegate()) {
            if (auto table = owner->searchResultsTableView()) table->reloadData();
            owner->searchResultsUpdated();
        }
    }
    long numberOfSectionsInTableView(UITableView&) override { return 1; }
    long numberOfRowsInSection(UITableView&, long) override { return rows_; }
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView&, const NSIndexPath& path) override {
        auto cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::Default, "hit");
        cell->textLabel()->setText("Hit " + std::to_string(path.row + 1));
        return cell;
    }

private:
    long rows_ = 0;
};

class ScanScreenTest : public ScreensTest {
protected:
    void SetUp() override {
        ScreensTest::SetUp();
        useConfigBody(R"(<catalog><float name="articleRowHeight" value="60"/></catalog>)");
        ClassRegistry::shared().add<ScriptedSearch>("CustomSearchDatasource");
        ScriptedSearch::hits = {{"4006381333931", 1}, {"drill", 5}};
        ScriptedSearch::queries.clear();
        UIApplication::shared().clearOpenedURLs();
        makeWindow();
        screen = ZDRScanViewController::make();
        window->setRootViewController(screen);
        advance(1);
        overlay = screen->scanOverlayController();
    }
    void TearDown() override {
        TextMeasurer::setCurrent(TextMeasurer::fixed());
        ClassRegistry::shared().unregisterClass("CustomSearchDatasource");
        ScreensTest::TearDown();
    }
    // A code as the camera reads it, through the reader the screen runs.
    void read(const std::string& text, const std::string& zbarType) {
        ASSERT_TRUE(screen->reader().scanTypedCode(text, zbarType)) << text;
        advance(1);
    }
    std::shared_ptr<ZDRScanViewController> screen;
    std::shared_ptr<ZDRScanOverlayController> overlay;
};

TEST_F(ScanScreenTest, WhatEachCodeOpens) {
    struct Case {
        const char* text;
        const char* zbarType;
        const char* confirms;  // the web address offered, or none
        const char* searches;  // the text searched for, or none
    } cases[] = {
        {"4006381333931", "EAN-13", nullptr, "4006381333931"},
        {"ABC-123 X", "CODE-128", nullptr, "ABC-123 X"},
        {"12345 678", "QR-Code", nullptr, "12345 678"},  // digits and blanks only: a search
        {"www.example.com/drill", "QR-Code", "https://www.example.com/drill", nullptr},
        {"https://shop.example/article/4000001", "QR-Code", "https://shop.example/article/4000001", nullptr},
        {"HTTP://Shop.Example/x", "QR-Code", "HTTP://Shop.Example/x", nullptr},
        {"tel:+4912345", "QR-Code", nullptr, "tel:+4912345"},                 // not a web address
        {"javascript:alert(1)", "QR-Code", nullptr, "javascript:alert(1)"},
        {"ftp://files.example/a", "QR-Code", nullptr, "ftp://files.example/a"},
        {"http://user@evil.example/", "QR-Code", nullptr, "http://user@evil.example/"},
        {"http://", "QR-Code", nullptr, "http://"},
        {"Drill 18 V", "QR-Code", nullptr, "Drill 18 V"},
    };
    for (const auto& c : cases) {
        ScriptedSearch::queries.clear();
        UIAlertBase::clearHistory();
        read(c.text, c.zbarType);
        auto alert = std::dynamic_pointer_cast<UIAlertView>(UIAlertBase::topAlert());
        if (c.confirms) {
            ASSERT_TRUE(alert) << c.text;
            EXPECT_EQ(alert->title(), "Open web address?");
            EXPECT_EQ(alert->message(), std::string("The code holds the address ") + c.confirms + ". Open it in the browser?");
            EXPECT_FALSE(screen->isScanning()) << "no scanning while the question is up";
            EXPECT_TRUE(ScriptedSearch::queries.empty()) << c.text;
            alert->dismissWithClickedButtonIndex(alert->cancelButtonIndex(), false);
            advance(1);
            EXPECT_TRUE(screen->isScanning());
        } else {
            EXPECT_FALSE(alert) << c.text;
            EXPECT_EQ(ScriptedSearch::queries, std::vector<std::string>{c.searches}) << c.text;
        }
    }
    EXPECT_TRUE(UIApplication::shared().openedURLs().empty()) << "nothing opened without the user's yes";
}

TEST_F(ScanScreenTest, AConfirmedAddressOpensInTheBrowser) {
    read("www.example.com", "QR-Code");
    auto alert = std::dynamic_pointer_cast<UIAlertView>(UIAlertBase::topAlert());
    ASSERT_TRUE(alert);
    alert->dismissWithClickedButtonIndex(alert->cancelButtonIndex() + 1, false);
    advance(1);
    EXPECT_EQ(UIApplication::shared().openedURLs(), std::vector<std::string>{"https://www.example.com"});
    EXPECT_TRUE(screen->isScanning());
}

TEST_F(ScanScreenTest, CountLineAndLayoutForTheHits) {
    // T: the kit's toolbar; R: the configured article row height.
    double t = overlay->toolbar()->frame().size.height, r = 60;
    ASSERT_EQ(overlay->articleRowHeight(), 60);
    struct Case {
        const char* code;
        const char* line;
        double listHeight, infoHeight;
    } cases[] = {
        {"0000", "0000: no matching articles", t, r},
        {"4006381333931", "4006381333931: one matching article", t + r, 30},
        {"drill", "drill: 5 matching articles", t + 2 * r, 30},  // two rows in sight, the rest scroll
    };
    for (const auto& c : cases) {
        screen->showResultsForCode(c.code);
        advance(1);
        EXPECT_EQ(overlay->infoLabel()->text(), c.line);
        EXPECT_EQ(overlay->touchOverlay()->alpha(), 1);
        auto list = overlay->resultsTableView()->frame(), info = overlay->infoLabel()->frame();
        EXPECT_EQ(list.size.height, c.listHeight) << c.code;
        EXPECT_EQ(info.size.height, c.infoHeight) << c.code;
        EXPECT_EQ(CGRectGetMaxY(info), list.origin.y) << "the count line sits on the list";
        EXPECT_EQ(CGRectGetMaxY(overlay->messageLabel()->frame()), info.origin.y);
        EXPECT_EQ(overlay->resultsTableView()->contentInset().bottom, t);
    }
}

TEST_F(ScanScreenTest, TheSameCodeSearchesAgainAfterAReset) {
    read("4006381333931", "EAN-13");
    EXPECT_EQ(screen->currentCode(), "4006381333931");
    // A tap on the result area: the results go, the code is forgotten, scanning goes on.
    overlay->shouldContinue();
    advance(1);
    EXPECT_EQ(overlay->touchOverlay()->alpha(), 0);
    EXPECT_EQ(screen->currentCode(), "");
    read("4006381333931", "EAN-13");
    EXPECT_EQ(ScriptedSearch::queries.size(), 2u) << "read again: searched again";
    EXPECT_EQ(overlay->touchOverlay()->alpha(), 1);
    // Coming back to the screen shows the stored code's results without a second search.
    screen->viewDidAppear(false);
    advance(1);
    EXPECT_EQ(ScriptedSearch::queries.size(), 2u);
    // An empty code from the search bar searches nothing and leaves the overlay as it was.
    screen->didManualSearch(*overlay, "");
    advance(1);
    EXPECT_EQ(ScriptedSearch::queries.size(), 2u);
}

TEST_F(ScanScreenTest, TheKitsSettingsAndTexts) {
    EXPECT_TRUE(screen->isScanning());
    EXPECT_TRUE(screen->enabledSymbologies().count("Code128"));
    EXPECT_EQ(overlay->text("barcodekit_searchbar_placeholder"), "Article number or code");
    EXPECT_EQ(overlay->text("barcodekit_toolbar_button_caption"), "Done");
    EXPECT_EQ(overlay->messageLabel()->text(), "Tap the screen to scan another code.");
    CGRect finder = overlay->viewfinderRect();
    EXPECT_NEAR(finder.size.width, 0.8 * overlay->view()->bounds().size.width, 1);
    // The kit's cancel dismisses the screen (here: nothing presented it, nothing breaks); leaving stops scanning.
    screen->viewDidDisappear(false);
    EXPECT_FALSE(screen->isScanning());
}

TEST_F(ScanScreenTest, WhichDevicesScan) {
    struct Case {
        const char* model;
        bool tablet, scans;
    } cases[] = {
        {"iPhone1,1", false, false}, {"iPod2,1", false, false}, {"iPhone4,1", false, true},
        {"iPad1,1", true, false},    {"iPad2,1", true, false},  {"iPad2,5", true, true},
        {"x86_64", false, true},     {"x86_64", true, true},
    };
    for (const auto& c : cases) {
        auto profile = c.tablet ? DeviceProfile::tablet() : DeviceProfile::phone();
        profile.model = c.model;
        DeviceProfile::setCurrent(profile);
        EXPECT_EQ(ZDRScanViewController::isScanningAvailable(), c.scans) << c.model;
    }
}

TEST_F(ScanScreenTest, PictureOfTheResults) {
    TextMeasurer::setCurrent(TextMeasurer::pango());
    screen->showResultsForCode("drill");
    advance(1);
    UIView::runUpdatePass();
    ASSERT_TRUE(window->snapshotImage()->writePNG(pictureDir() + "/scan-results.png"));
}

// The shared picker as a recorder of one use's settings.
class RecordingPicker : public ZDRSinglePicker {
public:
    struct Use {
        bool listSet = false, same = true, popupSet = false, presentingSet = false;
        int32_t context = -1;
        uint32_t quantity = 0;
    };
    std::vector<Use> uses;
    Use current;
    void setSaveList(std::shared_ptr<MutablePositionList>) override { current.listSet = true; }
    void setSaveSamePosition(bool same) override { current.same = same; }
    bool saveSamePosition() const override { return current.same; }
    void setAnimationView(std::shared_ptr<UIImageView>) override {}
    void createDataSourceWithObject(std::shared_ptr<ZDRSinglePickerDatasourceObject> object, PositionPtr,
                                    bool) override {
        current.quantity = uint32_t(object->amount());
    }
    void setPopupDelegate(std::weak_ptr<ZDRSinglePickerPopupDelegate>) override { current.popupSet = true; }
    void setPresentingView(std::shared_ptr<UIView> view) override { current.presentingSet = view != nullptr; }
    void setNearView(std::shared_ptr<UIView>) override {}
    void addQtyForContext(int32_t context) override {
        current.context = context;
        uses.push_back(std::exchange(current, Use{}));
    }
    double pickerTop() override { return 0; }
};

class HitCell : public AsyncTableViewCell {
public:
    void drawBackground(CGContext&, const CGRect&, uint32_t, bool) override {}
    void updateContentView(UIView&) override {}
};

class LockableStock : public FakeStock {
public:
    explicit LockableStock(bool locked) : FakeStock({5}), locked_(locked) {}
    bool isLocked() const override { return locked_; }

private:
    bool locked_;
};

TEST_F(ScanScreenTest, AHitsBasketButtonAddsOneStepUnlessTheStockIsLocked) {
    auto picker = std::make_shared<RecordingPicker>();
    ZDRSinglePicker::setMaker([picker] { return picker; });
    ZDRSinglePicker::resetShared();
    RArticle::Fields fields;
    fields.name = "Cordless Drill 18 V";
    fields.quantityStep = RShortValue(uint16_t(5));
    auto record = std::make_shared<const RArticle>(fields);
    for (bool locked : {true, false}) {
        auto article = AggregateArticle::make(1, record, std::make_shared<LockableStock>(locked));
        auto cell = std::make_shared<HitCell>();
        cell->setAggregateObject(article, 0);
        overlay->actionOccurredForCell(*cell, nullptr);
    }
    // The locked one did nothing; the other added its step, with every setting of the use made by the overlay.
    ASSERT_EQ(picker->uses.size(), 1u);
    const auto& use = picker->uses.front();
    EXPECT_EQ(use.context, kPickerContextScanner);
    EXPECT_EQ(use.quantity, 5u);
    EXPECT_FALSE(use.same);
    EXPECT_TRUE(use.listSet);
    EXPECT_TRUE(use.popupSet);
    EXPECT_TRUE(use.presentingSet);
    registerCheckoutScreens();
    ZDRSinglePicker::resetShared();
}

}  // namespace

// The scan screen: what each code read opens (a search, or a web address after the user confirms), the result
// overlay's count line and layout, searching again after a reset, the device test, and its picture.
#include "screens/ScreensTestSupport.h"
#include <set>
#include "engine/search/ZDRQuery.h"
#include "foundation/ZDRDevice.h"
#include "platform/ClassRegistry.h"
#include "platform/DeviceProfile.h"
#include "platform/RunLoop.h"
#include "engine/search/ZDRSearch.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UITableViewCell.h"
#include "platform/ui/URLNavigator.h"
#include "model/AggregateArticle.h"
#include "model/AggregateArticlePosition.h"
#include "model/RArticle.h"
#include "screens/catalog/ZDRScanViewController.h"
#include "screens/checkout/CheckoutScreens.h"
#include "toolkit/AsyncTableViewCell.h"

using namespace screenstest;
using namespace platform;

namespace {

// The engine as the scanner's search meets it: the article hits the test sets per query, handed over as the
// engine hands them (each resource's hits, then the omitted count, posted to the main loop in that order).
class ScriptedBackend : public SearchDatasource::Backend {
public:
    static inline std::map<std::string, uint32_t> hits;
    static inline std::map<std::string, uint32_t> departmentHits;
    static inline std::vector<std::string> queries;
    void searchWithQuery(const ZDRQueryPtr& query, std::shared_ptr<SearchDelegate> delegate,
                         const std::vector<uint32_t>& resources, const std::vector<ZDRSearchFilterPtr>&) override {
        const std::string& text = query->originalString();
        queries.push_back(text);
        if (query->tokenCount() == 0) return;  // as the index: no word, no answer
        uint32_t count = hits.count(text) ? hits[text] : 0;
        for (uint32_t resource : resources) {
            std::vector<uint32_t> ids;
            if (resource == SearchDatasource::kResourceArticles)
                for (uint32_t i = 0; i < count; ++i) ids.push_back(1000 + i);
            if (resource == SearchDatasource::kResourceDepartments && departmentHits.count(text))
                for (uint32_t i = 0; i < departmentHits[text]; ++i) ids.push_back(10 + i);
            delegate->searchFinished(std::make_shared<ZDRSearchResult>(resource, std::move(ids)));
        }
        RunLoop::main()->post([delegate] { delegate->omittedResults(0); });
    }
    // The shop's server, where the shop searches it: out of reach for the texts the test names.
    // Every other server search stays unanswered until the test answers it (asked).
    static inline std::set<std::string> unreachable;
    static inline std::vector<std::pair<std::shared_ptr<RemoteArticleSearchDelegate>, ZDRQueryPtr>> asked;
    void remoteArticleSearchWithQuery(const ZDRQueryPtr& query, std::shared_ptr<RemoteArticleSearchDelegate> delegate) override {
        if (unreachable.count(query->originalString())) delegate->remoteArticleSearchFinishedWithError(nullptr, query);
        else asked.emplace_back(std::move(delegate), query);
    }
    std::map<uint32_t, RecordPtr<RDepartment>> loadDepartmentsSynchronous(const std::vector<uint32_t>&) override { return {}; }
    std::map<uint32_t, RecordPtr<RStock>> loadStocksSynchronous(const std::vector<uint32_t>&) override { return {}; }
    std::shared_ptr<BulkRecordSource> bulkRecordSource() override { return nullptr; }
};

// The real search over that engine, its hit rows drawn as plain cells (the omitted-results row stays its own).
class ScriptedSearch : public SearchDatasource {
public:
    ScriptedSearch() { setBackend(std::make_shared<ScriptedBackend>()); }
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& table, const NSIndexPath& path) override {
        if (path.section >= long(tableData().sectionCount())) return SearchDatasource::cellForRowAtIndexPath(table, path);
        auto cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::Default, "hit");
        cell->textLabel()->setText("Hit " + std::to_string(path.row + 1));
        return cell;
    }
};

class ScanScreenTest : public ScreensTest {
protected:
    void SetUp() override {
        ScreensTest::SetUp();
        useConfigBody(R"(<color name="zebra1" red="255" green="255" blue="255"/><color name="zebra2" red="238" green="242" blue="247"/>)"
                      R"(<catalog><float name="articleRowHeight" value="60"/><float name="departmentRowHeight" value="50"/></catalog>)");
        ClassRegistry::shared().add<ScriptedSearch>("CustomSearchDatasource");
        ScriptedBackend::hits = {{"4006381333931", 1}, {"tools", 3}, {"drill", 5}, {"saw", 1}};
        ScriptedBackend::departmentHits = {{"garden", 1}, {"saw", 2}};
        ScriptedBackend::queries.clear();
        ScriptedBackend::unreachable.clear();
        ScriptedBackend::asked.clear();
        UIApplication::shared().clearOpenedURLs();
        makeWindow();
        screen = ZDRScanViewController::make();
        screen->setServices(ScreenServices().withNavigation(navigation).withClasses(ClassRegistry::shared()));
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
    std::shared_ptr<HandedNavigation> navigation =
        std::make_shared<HandedNavigation>(URLNavigator::shared(), &UIApplication::shared());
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
        ScriptedBackend::queries.clear();
        UIAlertBase::clearHistory();
        read(c.text, c.zbarType);
        auto alert = std::dynamic_pointer_cast<UIAlertView>(UIAlertBase::topAlert());
        if (c.confirms) {
            ASSERT_TRUE(alert) << c.text;
            EXPECT_EQ(alert->title(), "Open web address?");
            EXPECT_EQ(alert->message(), std::string("The code holds the address ") + c.confirms + ". Open it in the browser?");
            EXPECT_FALSE(screen->isScanning()) << "no scanning while the question is up";
            EXPECT_TRUE(ScriptedBackend::queries.empty()) << c.text;
            alert->dismissWithClickedButtonIndex(alert->cancelButtonIndex(), false);
            advance(1);
            EXPECT_TRUE(screen->isScanning());
        } else {
            EXPECT_FALSE(alert) << c.text;
            EXPECT_EQ(ScriptedBackend::queries, std::vector<std::string>{c.searches}) << c.text;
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
        {"tools", "tools: 3 matching articles", t + 2 * r, 30},
        {"drill", "drill: 5 matching articles", t + 2 * r, 30},  // two rows in sight, the rest scroll
        // A department found is no article: the line names it as what it is.
        {"garden", "garden: one matching department", t + r, 30},
        {"saw", "saw: one matching article, 2 matching departments", t + 2 * r, 30},
    };
    for (const auto& c : cases) {
        screen->showResultsForCode(c.code);
        advance(1);
        advance(1);
        EXPECT_EQ(overlay->infoLabel()->text(), c.line);
        EXPECT_EQ(overlay->touchOverlay()->alpha(), 1);
        auto list = overlay->resultsTableView()->frame(), info = overlay->infoLabel()->frame();
        EXPECT_EQ(list.size.height, c.listHeight) << c.code;
        EXPECT_EQ(info.size.height, c.infoHeight) << c.code;
        EXPECT_EQ(CGRectGetMaxY(info), list.origin.y) << "the count line sits on the list";
        EXPECT_EQ(CGRectGetMaxY(overlay->messageLabel()->frame()), info.origin.y);
        EXPECT_EQ(overlay->resultsTableView()->contentInset().bottom, t);
        // The kit's status line is never left half under the results.
        auto status = overlay->statusLabel();
        EXPECT_TRUE(status->isHidden() || CGRectGetMaxY(status->frame()) <= overlay->messageLabel()->frame().origin.y)
            << c.code;
    }
    // A hint that wraps gets the lines it needs above the count line.
    auto hint = overlay->messageLabel();
    hint->setText("Tippen Sie auf den Bildschirm, um einen weiteren Code zu scannen, und noch etwas mehr Text.");
    overlay->updateLayoutForResultCount(1);
    double needed = sizeWithFont(hint->text(), hint->font(), CGSizeMake(hint->frame().size.width, 10000),
                                 NSLineBreakMode::WordWrap).height;
    EXPECT_GT(needed, hint->font()->lineHeight()) << "the text wraps";
    EXPECT_GE(hint->frame().size.height, needed);
    EXPECT_EQ(CGRectGetMaxY(hint->frame()), overlay->infoLabel()->frame().origin.y);
    // Results that rise over the kit's status line hide it (the count line names the code); once they are
    // gone it shows again.
    hint->setText(std::string(40, 'x') + " " + hint->text() + " " + hint->text() + " " + hint->text());
    overlay->updateLayoutForResultCount(5);
    auto status = overlay->statusLabel();
    ASSERT_GT(CGRectGetMaxY(status->frame()), hint->frame().origin.y) << "the results reach over the status line";
    EXPECT_TRUE(status->isHidden());
    overlay->shouldContinue();
    advance(1);
    EXPECT_FALSE(status->isHidden());
}

TEST_F(ScanScreenTest, ACodeOfSignsAloneSaysItFoundNothing) {
    // The index answers nothing for a query without a word; the line must not keep the code before's hits.
    read("tools", "CODE-128");
    advance(1);
    ASSERT_EQ(overlay->infoLabel()->text(), "tools: 3 matching articles");
    for (const char* code : {"%&/", "- -"}) {
        read(code, "CODE-128");
        advance(1);
        EXPECT_EQ(overlay->infoLabel()->text(), std::string(code) + ": no matching articles");
        EXPECT_EQ(overlay->searchDatasource()->totalRows(), 0u) << code;
        EXPECT_EQ(overlay->touchOverlay()->alpha(), 1) << code;
    }
}

TEST_F(ScanScreenTest, ACodeTheShopCouldNotBeAskedForIsNotCalledUnmatched) {
    // The shop searches its server too; for these codes the server is out of reach.
    useConfigBody(R"(<catalog><float name="articleRowHeight" value="60"/></catalog>)"
                  R"(<search><boolean name="hasRemoteArticleSearch" value="true"/></search>)");
    overlay->searchDatasource()->initWithSearchResources({SearchDatasource::kResourceArticles});
    ScriptedBackend::unreachable = {"4006381333932", "4006381333931"};
    struct Case {
        const char* code;
        const char* line;
    } cases[] = {
        {"4006381333932", "4006381333932: shop not searched"},  // nothing here, the shop not asked
        {"4006381333931", "4006381333931: one matching article"},             // what was found here is shown
        {"0000", "0000: no matching articles"},                               // the shop asked, nothing found
    };
    for (const auto& c : cases) {
        read(c.code, "EAN-13");
        advance(1);
        EXPECT_EQ(overlay->infoLabel()->text(), c.line);
    }
    // The user scans on before the shop answered the last code: that late answer brings nothing back over the
    // camera picture.
    ASSERT_EQ(ScriptedBackend::asked.size(), 1u);
    overlay->shouldContinue();
    advance(1);
    ASSERT_EQ(overlay->touchOverlay()->alpha(), 0);
    auto& [late, query] = ScriptedBackend::asked[0];
    late->remoteArticleSearchFinishedWithError(nullptr, query);
    advance(1);
    EXPECT_EQ(overlay->touchOverlay()->alpha(), 0);
}

TEST_F(ScanScreenTest, AnEmptySearchWhileTheShopIsAskedKeepsTheCodeOnItsLine) {
    // The shop searches its server too and answers late; meanwhile the search bar is sent empty, which searches
    // nothing (as does one of blanks alone). The late answer still belongs to the code read, and its line names
    // that code.
    useConfigBody(R"(<catalog><float name="articleRowHeight" value="60"/></catalog>)"
                  R"(<search><boolean name="hasRemoteArticleSearch" value="true"/></search>)");
    overlay->searchDatasource()->initWithSearchResources({SearchDatasource::kResourceArticles});
    read("tools", "CODE-128");
    ASSERT_EQ(ScriptedBackend::asked.size(), 1u) << "the shop's server is asked for the code";
    for (const char* blank : {"", "  "}) screen->didManualSearch(*overlay, blank);
    advance(1);
    auto& [late, query] = ScriptedBackend::asked[0];
    late->remoteArticleSearchFinishedWithError(nullptr, query);
    advance(1);
    EXPECT_EQ(overlay->infoLabel()->text(), "tools: 3 matching articles");
    // Back on the screen, the code's results are shown again, and not searched a second time.
    screen->viewDidAppear(false);
    advance(1);
    EXPECT_EQ(screen->currentCode(), "tools");
    EXPECT_EQ(ScriptedBackend::queries, std::vector<std::string>{"tools"});
}

TEST_F(ScanScreenTest, TheStatusLineFollowsTheSizeOfTheScreen) {
    // A tablet-sized screen: the kit's status line stays centred across the width, just under the viewfinder.
    for (CGSize size : {CGSizeMake(768, 1024), CGSizeMake(1024, 768), CGSizeMake(320, 568)}) {
        overlay->view()->setFrame(CGRectMake(0, 0, size.width, size.height));
        UIView::runUpdatePass();
        CGRect status = overlay->statusLabel()->frame(), finder = overlay->viewfinderRect();
        EXPECT_EQ(status.size.width, size.width - 20) << size.width;
        EXPECT_EQ(CGRectGetMidX(status), size.width / 2) << size.width;
        EXPECT_GE(status.origin.y, CGRectGetMaxY(finder)) << size.width;
    }
}

TEST_F(ScanScreenTest, TheResultsStayInSightWhenTheScreenTurns) {
    // Results shown, then the screen turned (and back): the hits and their count line sit at the new bottom,
    // not where the upright layout left them, below the screen's edge.
    double t = overlay->toolbar()->frame().size.height, r = 60;
    screen->showResultsForCode("tools");
    advance(1);
    advance(1);
    for (CGSize size : {CGSizeMake(568, 320), CGSizeMake(320, 568), CGSizeMake(1024, 768)}) {
        overlay->view()->setFrame(CGRectMake(0, 0, size.width, size.height));
        UIView::runUpdatePass();
        CGRect layer = overlay->touchOverlay()->bounds(), list = overlay->resultsTableView()->frame();
        EXPECT_EQ(list.size.width, size.width) << size.width;
        EXPECT_EQ(list.size.height, t + 2 * r) << size.width;
        EXPECT_LE(CGRectGetMaxY(list), CGRectGetMaxY(layer)) << size.width;
        EXPECT_GE(CGRectGetMaxY(list), CGRectGetMaxY(layer) - 20) << size.width;  // the status bar's room at most
        EXPECT_EQ(CGRectGetMaxY(overlay->infoLabel()->frame()), list.origin.y) << size.width;
        EXPECT_EQ(overlay->infoLabel()->text(), "tools: 3 matching articles");
    }
    // Scanning on, the results gone: turning brings nothing back into sight.
    overlay->shouldContinue();
    advance(1);
    overlay->view()->setFrame(CGRectMake(0, 0, 568, 320));
    UIView::runUpdatePass();
    EXPECT_EQ(overlay->touchOverlay()->alpha(), 0);
    EXPECT_EQ(overlay->resultsTableView()->frame().size.height, t);
}

TEST_F(ScanScreenTest, TheCountLineInEachLanguage) {
    // Each language's own punctuation between code and count (French: a no-break space before the colon), and
    // its own words for articles and departments.
    struct Case {
        const char* language;
        size_t articles, departments;
        const char* line;
    } cases[] = {
        {"en", 0, 0, "4006 381: no matching articles"},
        {"en", 2, 1, "4006 381: 2 matching articles, one matching department"},
        {"de", 1, 0, "4006 381: ein passender Artikel"},
        {"de", 0, 3, "4006 381: 3 passende Kategorien"},
        {"fr", 0, 0, "4006 381\u00a0: aucun article correspondant"},
        {"fr", 3, 0, "4006 381\u00a0: 3 articles correspondants"},
        {"fr", 1, 2, "4006 381\u00a0: un article correspondant, 2 rayons correspondants"},
    };
    for (const auto& c : cases) {
        ZDRLocalization::sharedLocalization().setLocaleIdentifier(c.language);
        EXPECT_EQ(ZDRScanOverlayController::countLine(
                      "4006 381", ZDRScanOverlayController::countText(c.articles, c.departments)),
                  c.line)
            << c.language << " " << c.articles << "/" << c.departments;
    }
    ZDRLocalization::sharedLocalization().setLocaleIdentifier("en");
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
    EXPECT_EQ(ScriptedBackend::queries.size(), 2u) << "read again: searched again";
    EXPECT_EQ(overlay->touchOverlay()->alpha(), 1);
    // Coming back to the screen shows the stored code's results without a second search.
    screen->viewDidAppear(false);
    advance(1);
    EXPECT_EQ(ScriptedBackend::queries.size(), 2u);
    // An empty code from the search bar searches nothing and leaves the overlay as it was.
    screen->didManualSearch(*overlay, "");
    advance(1);
    EXPECT_EQ(ScriptedBackend::queries.size(), 2u);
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
    // No hit, one, three and five: the count line and as many rows as there are hits (two at most in sight).
    for (const char* code : {"0000", "4006381333931", "tools", "drill", "saw"}) {
        screen->showResultsForCode(code);
        advance(1);
        advance(1);
        UIView::runUpdatePass();
        ASSERT_TRUE(window->snapshotImage()->writePNG(pictureDir() + "/scan-results-" + code + ".png"));
    }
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
    registerCheckoutScreens(platform::ClassRegistry::shared());
    ZDRSinglePicker::resetShared();
}

}  // namespace

// The documents list and its cells: rows by mode and state, the buttons each state shows and where they lead,
// progress on the cells, opening a stored document as a PDF file, deletion and cancellation.
#include <filesystem>
#include <fstream>
#include <thread>
#include "foundation/ZDRLocalization.h"
#include "platform/Directories.h"
#include "platform/RunLoop.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIProgressView.h"
#include "platform/ui/URLNavigator.h"
#include "screens/info/DocumentCell.h"
#include "screens/info/DocumentPdfViewController.h"
#include "screens/info/DocumentsTestSupport.h"
#include "screens/info/DocumentsViewController.h"
#include "screens/info/InfoTestSupport.h"
#include "shell/ZDRURL.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"
#include "toolkit/ZDRButton.h"

using namespace platform;
using namespace documentstest;

namespace {

// Every article gets the same number, so the tests tell articles apart only by name and by the key
// they are stored under in storage->articles. An id with no entry there counts as not in the
// catalogue.
std::shared_ptr<RArticle> article(const std::string& name) {
    RArticle::Fields fields;
    fields.name = name;
    fields.number = "400000";
    return std::make_shared<RArticle>(fields);
}

// The order of the pairs becomes the order of the rows in article mode, so a test can address a
// document by its position: the second pair is row 1 whatever its id. The last argument is the
// same for each item, so no test can tell items apart by it.
std::vector<RDocumentsActionItemPtr> items(std::vector<std::pair<uint32_t, std::string>> documents) {
    std::vector<RDocumentsActionItemPtr> out;
    for (auto& [id, name] : documents) out.push_back(std::make_shared<const RDocumentsActionItem>(id, name, 1000));
    return out;
}

// The list's screen, as the source sees it.
class FakeScreen : public DocumentsViewControllerProtocol {
public:
    // Counts what the source reports and does nothing else. A reload reported here does not reach
    // the fixture's table, so a test that needs fresh table rows calls table.reloadData() itself.
    // The tests check emptied for an exact count, but reloads only for having grown.
    int emptied = 0, reloads = 0;
    void sourceBecameEmpty() override { ++emptied; }
    void reloadData() override { ++reloads; }
};

// The source as a cell sees it.
class FakeSource : public DocumentsSourceProtocol {
public:
    // Each request is kept as a verb and the row it came with, for example "load 4", so one string
    // comparison checks both which button action ran and which row it was for.
    std::vector<std::string> calls;
    // Stays null unless a test sets it. Most cell tests leave it null, so a cell must accept
    // content, even that of a running download, from a source without a manager. Only the progress
    // test sets it, because there the cell has to subscribe.
    std::shared_ptr<DocumentManager> manager;
    void loadDocument(int32_t row) override { calls.push_back("load " + std::to_string(row)); }
    void cancelLoad(int32_t row) override { calls.push_back("cancel " + std::to_string(row)); }
    std::shared_ptr<DocumentManager> documentManager() override { return manager; }
};

// Holds what the tests share: a fake storage, a real DocumentManager over it and a counting
// screen. A test fills the storage, makes a DocumentsSource or a whole screen on the manager, acts
// on it, and then compares the rows with what the storage still holds. Downloads do not finish by
// themselves: the test calls finishDownload, loadDocumentCancelled or loadDocumentError, then
// advance() so that reports waiting for the main loop are delivered.
class DocumentsListTest : public infotest::InfoTest {
protected:
    // The account's documents list, in a window whose navigation opens a tapped document's PDF.
    std::shared_ptr<DocumentsSource> accountSourceThatOpensPdfs() {
        // The callers put documents and articles into the storage before this call. The navigator
        // and its URL map are shared by the whole process, so each caller also removes the
        // "documents/pdf" mapping and the window's root controller at its end; otherwise later
        // tests would inherit them.
        auto source = DocumentsSource::makeForAccount(manager);
        source->setDelegate(screen);
        handed = std::make_shared<screenstest::HandedNavigation>(URLNavigator::shared());
        source->setServices(ScreenServices().withNavigation(handed));
        navigation = std::make_shared<UINavigationController>();
        makeWindow();
        window->setRootViewController(navigation);
        URLNavigator::shared().setWindow(window);
        URLNavigator::shared().setRootViewController(navigation);
        URLNavigator::shared().urlMap().fromPush(ZDRURL::URL("documents/pdf"), "DocumentPdfViewController");
        return source;
    }
    std::shared_ptr<screenstest::HandedNavigation> handed;
    std::shared_ptr<UINavigationController> navigation;
    void SetUp() override {
        InfoTest::SetUp();
        useDemoConfig();
        storage = std::make_shared<FakeDocumentStorage>();
        // The manager is made over this test's own storage, so the storage has to exist first. As
        // both are new for each test, subscriber counts, recorded loads and stored bytes all start
        // from nothing.
        manager = DocumentManager::make(storage);
        screen = std::make_shared<FakeScreen>();
    }
    // The account's documents screen, shown in a navigation controller of a key window.
    std::shared_ptr<DocumentsViewController> showAccountScreen() {
        // No query is handed over, and a controller without action items works in account mode: it
        // lists what the storage holds instead of a given set of documents.
        return show(std::make_shared<DocumentsViewController>(manager));
    }
    // An article's documents screen, as its documents action opens it.
    std::shared_ptr<DocumentsViewController> showArticleScreen(const std::vector<RDocumentsActionItemPtr>& documents,
                                                               uint32_t articleId) {
        Value::Array values;
        // The items are pointers to const, while the Value is built from a pointer to a plain
        // Object. So each one is first cast up to const Object and then loses its const; the
        // objects themselves are not copied.
        for (const auto& item : documents)
            values.push_back(Value(std::const_pointer_cast<Object>(std::static_pointer_cast<const Object>(item))));
        // This local hides the fixture's FakeScreen of the same name. The real controller is the
        // source's screen here, so the fake's counters say nothing about tests that use this
        // helper.
        auto screen = std::make_shared<DocumentsViewController>(manager);
        screen->initWithNavigatorURL("", {{"documentsActionItems", Value(values)}, {"articleId", Value(articleId)}});
        return show(screen);
    }
    // Pushes without animation and then lets the loop run, so that the screen has appeared and
    // read its rows when this returns. The local navigation hides the fixture's member; the window
    // holds it as root controller until the test sets another root or null.
    std::shared_ptr<DocumentsViewController> show(std::shared_ptr<DocumentsViewController> documents) {
        makeWindow();
        auto navigation = std::make_shared<UINavigationController>();
        navigation->pushViewController(documents, false);
        window->setRootViewController(navigation);
        advance(1);
        return documents;
    }
    // The states in row order, as the tests below set them up: 0 is stored, 1 is not on the
    // device, 2 is stored in an old edition and 3 is downloading. A result of {3, 0, 1} therefore
    // reads as first row loading, second stored, third still to be fetched.
    std::vector<int32_t> availabilities(const DocumentsSource& source) {
        std::vector<int32_t> out;
        for (const auto& row : source.rows()) out.push_back(row.state.availability);
        return out;
    }
    // As a member it exists before SetUp runs, and as it is declared ahead of the storage, the
    // manager and the screen, it is destroyed after them.
    testsupport::TempDataDirectory home;
    std::shared_ptr<FakeDocumentStorage> storage;
    std::shared_ptr<DocumentManager> manager;
    std::shared_ptr<FakeScreen> screen;
    // Mostly just the table argument that the source's methods ask for. Only the account mode
    // tests that delete rows make the source its data source and load it first.
    UITableView table{CGRectMake(0, 0, 320, 400), UITableViewStyle::Grouped};
};

// The units are decimal and the unit is chosen before rounding. 1560 is 1.56 thousand and becomes
// "1.6KB"; 999999 is still below a million, so it stays in KB and rounds up to "1000.0KB" instead
// of turning into "1.0MB".
TEST_F(DocumentsListTest, ByteCounts) {
    const std::pair<uint32_t, const char*> cases[] = {{0, "0B"},          {999, "999B"},       {1000, "1.0KB"},
                                                      {1560, "1.6KB"},    {999999, "1000.0KB"}, {1000000, "1.0MB"},
                                                      {2500000, "2.5MB"}};
    for (const auto& [bytes, text] : cases) EXPECT_EQ(DocumentCell::stringForBytes(bytes), text) << bytes;
}

// Slashes, backslashes and control characters become underscores, and so does a dot at the very
// start; later dots stay. "../x" thus gives "_" for the first dot, "." for the second and "_" for
// the slash: "_._x". An empty name becomes "document", so there is always something to call the
// file.
TEST_F(DocumentsListTest, FileNamesNeverLeaveTheirFolder) {
    const std::pair<std::string, std::string> cases[] = {
        {"Data sheet", "Data sheet"}, {"../x", "_._x"},   {"..", "_."},        {".", "_"},
        {"a/b\\c", "a_b_c"},          {"", "document"},   {"tab\there", "tab_here"},
        {"/etc/passwd", "_etc_passwd"}};
    for (const auto& [name, file] : cases) EXPECT_EQ(DocumentsSource::safeFileName(name), file) << name;
    // Long names are cut on a character boundary.
    std::string umlauts;
    // Each ü takes two bytes in UTF-8, so the name has 300 bytes. The limit of 200 bytes leaves
    // exactly 100 whole letters.
    for (int i = 0; i < 150; ++i) umlauts += "ü";
    auto cut = DocumentsSource::safeFileName(umlauts);
    EXPECT_EQ(cut.size(), 200u);
    EXPECT_EQ(cut, umlauts.substr(0, 200));
}

// Each state of a document: what the cell shows, and what its button asks of the list.
TEST_F(DocumentsListTest, StatesAndTheirButtons) {
    // One line for each state. The disclosure column serves twice: it says whether the cell shows
    // the arrow, and further down whether the source lets the row be deleted and selected. An
    // empty press means that no request may reach the source.
    struct Case {
        int32_t availability;
        bool disclosure, button, progress;
        const char* title;
        const char* press;
    } cases[] = {
        {0, true, false, false, "", ""},
        {2, true, false, false, "", ""},
        {1, false, true, false, "Download", "load 4"},
        {3, false, true, true, "Cancel", "cancel 4"},
    };
    auto source = std::make_shared<FakeSource>();
    auto look = DocumentCell::Look::current();
    RDocumentInfo info(1, std::string("Data sheet"));
    info.setIdentifier(1);
    for (const auto& c : cases) {
        auto cell = std::make_shared<DocumentCell>(UITableViewCellStyle::Default, "DocCell");
        // Row 4 is an arbitrary number other than 0, so "load 4" and "cancel 4" prove that the
        // cell hands back the row it was given and not a default.
        cell->setContent(info, "", c.availability, 4, source, look);
        EXPECT_EQ(cell->accessoryType() == UITableViewCellAccessoryType::DisclosureIndicator, c.disclosure) << c.availability;
        EXPECT_EQ(!cell->actionButton()->isHidden(), c.button) << c.availability;
        EXPECT_EQ(!cell->progressView()->isHidden(), c.progress) << c.availability;
        EXPECT_EQ(!cell->progressLabel()->isHidden(), c.progress) << c.availability;
        if (c.button) {
            EXPECT_EQ(cell->actionButton()->title(), c.title) << c.availability;
        }
        // The cells are new for each case but the source is shared. Without clearing, the download
        // case's "load 4" would still be the first entry when the cancel case is compared.
        source->calls.clear();
        if (c.button) cell->buttonPressed();
        EXPECT_EQ(source->calls.empty() ? std::string() : source->calls[0], c.press) << c.availability;
        // Only stored rows may be opened or deleted.
        storage->bytes.clear();
        storage->downloading.clear();
        if (c.availability == 0 || c.availability == 2) storage->bytes[1] = "pdf";
        if (c.availability == 3) storage->downloading.insert(1);
        // The second half asks a real source instead of a cell. It is made anew for each case,
        // after the storage has been set up, so that its row reflects that case.
        auto list = DocumentsSource::makeForArticle(items({{1, "Data sheet"}}), 7, manager);
        EXPECT_EQ(list->canEditRowAtIndexPath(table, {0, 0}), c.disclosure) << c.availability;
        // A willSelect without a value refuses the tap, so a document that is missing or still
        // loading cannot be opened from its row.
        EXPECT_EQ(list->willSelectRowAtIndexPath(table, {0, 0}).has_value(), c.disclosure) << c.availability;
    }
}

// State 0 puts the arrow beside the name, in a cell 320 wide. font() is the size the label asks
// for and fontForDrawing() the one it ends up using. The first check says that the text fits at
// the drawn size; the second says that it really had to shrink, without which a name that fits
// anyway would pass too.
TEST_F(DocumentsListTest, ALongNameBesideTheArrowTakesASmallerSizeBeforeItIsCut) {
    auto source = std::make_shared<FakeSource>();
    RDocumentInfo info(1, std::string("Cordless Drill 18 V: safety data sheet"));
    info.setIdentifier(1);
    auto cell = std::make_shared<DocumentCell>(UITableViewCellStyle::Default, "DocCell");
    cell->setContent(info, "Two batteries and charger, Ferrum Tools, Cordless Drill 18 V, 4000001.", 0, 0, source,
                     DocumentCell::Look::current());
    cell->setFrame(CGRectMake(0, 0, 320, 94));
    // The label's bounds, and with them the font it draws with, are only settled once the cell has
    // been laid out at its final frame.
    cell->layoutIfNeeded();
    auto name = cell->nameLabel();
    EXPECT_LE(sizeWithFont(name->text(), name->fontForDrawing()).width, name->bounds().size.width);
    EXPECT_LT(name->fontForDrawing()->pointSize(), name->font()->pointSize());
}

// The row's height comes from the static cellHeight, while the label is placed by the cell's own
// layout. The test gives the cell exactly the computed height and checks that both agree; if one
// changes without the other, the last lines of a name are cut off or the text runs under the
// button.
TEST_F(DocumentsListTest, ANameTooLongBesideTheDownloadButtonWrapsInATallerRow) {
    auto source = std::make_shared<FakeSource>();
    auto look = DocumentCell::Look::current();
    double oneLine = DocumentCell::cellHeight(*look, std::string("Data sheet"), "", 1);
    for (std::string longName : {"Cordless Drill 18 V: safety instructions",
                                 "Cordless Drill 18 V: safety instructions and data sheet",
                                 "Tuyau d'arrosage 25 m : fiche technique",
                                 "Ampoule LED E27 : étiquette énergie",
                                 "Cordless Drill 18 V: safety instructions, data sheet and declaration of conformity"}) {
        RDocumentInfo info(1, longName);
        info.setIdentifier(1);
        double height = DocumentCell::cellHeight(*look, longName, "", 1);
        EXPECT_GT(height, oneLine) << longName;
        auto cell = std::make_shared<DocumentCell>(UITableViewCellStyle::Default, "DocCell");
        cell->setContent(info, "", 1, 0, source, look);
        cell->setFrame(CGRectMake(0, 0, 320, height));
        cell->layoutIfNeeded();
        auto name = cell->nameLabel();
        EXPECT_GE(name->numberOfLines(), 2) << longName;
        // Measured with the label's full font, not the one for drawing, because here the name has
        // to wrap and not shrink. The height of 1000 merely leaves room for as many lines as are
        // needed, and the half point below allows for rounding.
        CGSize wrapped = sizeWithFont(longName, name->font(), CGSize{name->bounds().size.width, 1000},
                                      NSLineBreakMode::WordWrap);
        EXPECT_LE(wrapped.height, name->bounds().size.height + 0.5) << longName << ": every word shown";
        EXPECT_LE(name->frame().origin.y + name->frame().size.height, cell->contentView()->bounds().size.height)
            << longName;
        EXPECT_LE(name->frame().origin.x + name->frame().size.width, cell->actionButton()->frame().origin.x)
            << longName;
    }
}

// Compares heights mostly with one another, so that a change of font does not break the test: a
// downloading row needs room for its progress and must be taller than a stored one. A document
// without a name still gets a row at least 44 high.
TEST_F(DocumentsListTest, RowHeightsGrowWithTheProgressAndTheArticleText) {
    auto look = DocumentCell::Look::current();
    double stored = DocumentCell::cellHeight(*look, std::string("Data sheet"), "", 0);
    double downloading = DocumentCell::cellHeight(*look, std::string("Data sheet"), "", 3);
    double withArticle = DocumentCell::cellHeight(*look, std::string("Data sheet"), "Drill 18 V, Ferrum Tools", 0);
    EXPECT_GE(stored, 50);
    EXPECT_GT(downloading, stored);
    EXPECT_GE(DocumentCell::cellHeight(*look, std::nullopt, "Drill", 1), 44);
    EXPECT_GT(withArticle, 44);
}

// Cells are reused, so a subscription has to follow the content: setContent leaves the old
// document and joins the new one, and a destroyed cell must not stay behind in the manager's list.
TEST_F(DocumentsListTest, ACellShowsItsDocumentsProgressAndFollowsOnlyTheDocumentItShows) {
    auto source = std::make_shared<FakeSource>();
    source->manager = manager;
    RDocumentInfo first(1, std::string("One")), second(2, std::string("Two"));
    first.setIdentifier(1);
    second.setIdentifier(2);
    auto cell = std::make_shared<DocumentCell>(UITableViewCellStyle::Default, "DocCell");
    // Showing a document in state 3 is what subscribes the cell, as the next check proves. The
    // look may be null.
    cell->setContent(first, "", 3, 0, source, nullptr);
    EXPECT_EQ(manager->subscriberCount(1), 1u);

    std::thread engine([&] {
        manager->setDocumentProgress(0.5f, 1500, 3000, 1);
        manager->setDocumentProgress(0.6f, 1800, 3000, 1);  // dropped: an update is still waiting
    });
    // The thread is joined before the main loop runs, so both reports arrive while the first is
    // still undelivered. That makes the result certain: the cell shows 1500 of 3000 bytes as
    // "1.5KB/3.0KB" and 0.5, never the dropped 1800.
    engine.join();
    advance(0.1);
    EXPECT_EQ(cell->progressLabel()->text(), "1.5KB/3.0KB");
    EXPECT_FLOAT_EQ(float(cell->progressView()->progress()), 0.5f);

    // Rebound to another document: the first one's reports no longer reach it.
    cell->setContent(second, "", 3, 0, source, nullptr);
    EXPECT_EQ(manager->subscriberCount(1), 0u);
    EXPECT_EQ(manager->subscriberCount(2), 1u);
    manager->setDocumentProgress(0.9f, 2700, 3000, 1);
    advance(0.1);
    // The single space is what the label holds before a first report. Had the report for document
    // 1 got through, it would read "2.7KB/3.0KB".
    EXPECT_EQ(cell->progressLabel()->text(), " ");

    // Gone: it is no subscriber any more.
    cell.reset();
    EXPECT_EQ(manager->subscriberCount(2), 0u);
    // Nothing is compared after this: a report for a document whose cell is gone just has to pass
    // through the main loop without reaching the destroyed cell.
    manager->setDocumentProgress(0.9f, 2700, 3000, 2);
    advance(0.1);
}

// Takes one row through a whole download and another through a cancelled one. Methods of the
// source take rows and the storage records ids, so loading row 0 shows up as document 1 in
// storage->loads.
TEST_F(DocumentsListTest, ArticleModeDownloadsFinishesAndCancels) {
    storage->bytes[2] = "pdf";
    auto source = DocumentsSource::makeForArticle(items({{1, "One"}, {2, "Two"}, {3, "Three"}}), 7, manager);
    source->setDelegate(screen);
    EXPECT_EQ(availabilities(*source), (std::vector<int32_t>{1, 0, 1}));

    source->loadDocument(0);
    EXPECT_EQ(availabilities(*source), (std::vector<int32_t>{3, 0, 1}));
    EXPECT_EQ(storage->loads, (std::vector<uint32_t>{1}));
    // The end of a download is reported from another thread, and the row changes only when the
    // main loop runs. Hence the advance before the states are read again.
    std::thread engine([&] { storage->finishDownload(*manager, 1, "%PDF"); });
    engine.join();
    advance(0.1);
    EXPECT_EQ(availabilities(*source), (std::vector<int32_t>{0, 0, 1}));
    EXPECT_GT(screen->reloads, 0);

    // Asking to cancel does not change the row: it stays at 3 until the manager reports the
    // cancellation, and only then falls back to 1. The fake storage sends no such report, so the
    // test gives it itself.
    source->loadDocument(2);
    source->cancelLoad(2);
    EXPECT_EQ(availabilities(*source), (std::vector<int32_t>{0, 0, 3}));  // until the cancellation comes back
    manager->loadDocumentCancelled(3);
    advance(0.1);
    EXPECT_EQ(availabilities(*source), (std::vector<int32_t>{0, 0, 1}));
    source->removeDelegate();
    EXPECT_EQ(manager->subscriberCount(1), 0u);
}

// In article mode a deleted document keeps its row and only its state changes. That is why the
// second deletion goes to row 1; in account mode, where rows disappear, the next one would have
// moved up to row 0.
TEST_F(DocumentsListTest, DeletingInArticleModeShowsWhatStaysOnTheDevice) {
    storage->storeInfo(1, "Shared", {7, 8});
    storage->storeInfo(2, "Own", {7});
    storage->bytes = {{1, "a"}, {2, "b"}};
    auto source = DocumentsSource::makeForArticle(items({{1, "Shared"}, {2, "Own"}}), 7, manager);
    source->setDelegate(screen);
    source->commitEditingStyle(table, UITableViewCellEditingStyle::Delete, {0, 0});
    source->commitEditingStyle(table, UITableViewCellEditingStyle::Delete, {0, 1});
    // Article 8 still refers to the shared document: its bytes stay, and the row says so.
    EXPECT_EQ(availabilities(*source), (std::vector<int32_t>{0, 1}));
    EXPECT_TRUE(storage->bytes.count(1));
    EXPECT_FALSE(storage->bytes.count(2));
}

// Five rows come from five stored infos: "New" appears under articles 7 and 8, "Old" under 7, and
// the two documents without a known article once each. "Not here" has an info but no bytes and is
// left out. The modification values 200, 100, 50 and 20 give the order.
TEST_F(DocumentsListTest, AccountModeListsStoredDocumentsPerArticleNewestFirst) {
    storage->articles[7] = article("Drill");
    storage->articles[8] = article("Saw");
    storage->storeInfo(1, "Old", {7});
    storage->storeInfo(2, "New", {7, 8, 99});  // 99 is not in the catalogue
    storage->storeInfo(3, "Not here", {7});
    storage->storeInfo(4, "Delivery terms", {});  // opened from an information page: of no article
    // Recorded for "article 0" by an earlier version from a content page, or its article has left the catalogue:
    // still on the device, so listed once under its name.
    storage->storeInfo(5, "Energy label", {0, 98});
    storage->bytes = {{1, "a"}, {2, "b"}, {4, "d"}, {5, "e"}};
    storage->modified = {{1, 100}, {2, 200}, {4, 50}, {5, 20}};
    auto source = DocumentsSource::makeForAccount(manager);
    source->setDelegate(screen);
    table.setDataSource(source);
    table.reloadData();
    ASSERT_EQ(source->rowCount(), 5u);
    auto namesAndArticles = [&] {
        std::vector<std::pair<std::string, uint32_t>> out;
        // A row without an article is written as 0, so the two documents listed just under their
        // names can be compared in the same way as the others.
        for (const auto& row : source->rows()) out.emplace_back(*row.info->name(), row.articleId.value_or(0));
        return out;
    };
    EXPECT_EQ(namesAndArticles(), (std::vector<std::pair<std::string, uint32_t>>{
                                      {"New", 7}, {"New", 8}, {"Old", 7}, {"Delivery terms", 0}, {"Energy label", 0}}));

    // The last two rows are deleted from the bottom up, so that the indexes of the rows above them
    // still hold.
    source->commitEditingStyle(table, UITableViewCellEditingStyle::Delete, NSIndexPath::indexPathForRow(4, 0));
    EXPECT_EQ(storage->bytes.count(5), 0u) << "listed under its name, it goes whole";
    EXPECT_EQ(storage->infos.count(5), 0u);

    source->commitEditingStyle(table, UITableViewCellEditingStyle::Delete, NSIndexPath::indexPathForRow(3, 0));
    EXPECT_EQ(storage->bytes.count(4), 0u) << "a document of no article goes with its row";
    // What is left is "New" for 7, "New" for 8 and "Old" for 7. Each deletion moves the next row
    // up, so row 0 is the right one each time. The screen hears that the list is empty once, after
    // the last row, and not for each deletion.
    for (int i = 0; i < 3; ++i) source->commitEditingStyle(table, UITableViewCellEditingStyle::Delete, {0, 0});
    EXPECT_EQ(source->rowCount(), 0u);
    EXPECT_EQ(screen->emptied, 1);
    // Article 99 (not in the catalogue) still refers to the newer document: its bytes stay, and the next reading
    // lists it under its name rather than hiding it.
    EXPECT_EQ(storage->bytes.count(1), 0u);
    EXPECT_EQ(storage->bytes.count(2), 1u);
    source->reloadData();
    EXPECT_EQ(namesAndArticles(), (std::vector<std::pair<std::string, uint32_t>>{{"New", 0}}));
}

// A row whose deletion the stores refused (a full disk) comes back, and the screen hears of it: the list never
// shows a document gone that the next start would bring back.
TEST_F(DocumentsListTest, AnAccountRowWhoseDeletionTheStoresRefusedComesBack) {
    storage->articles[7] = article("Drill");
    storage->storeInfo(1, "Data sheet", {7});
    storage->bytes = {{1, "a"}};
    auto source = DocumentsSource::makeForAccount(manager);
    source->setDelegate(screen);
    table.setDataSource(source);
    table.reloadData();
    ASSERT_EQ(source->rowCount(), 1u);

    storage->refusedDocumentDeletes = 1;  // the bytes go first; refused, nothing is deleted
    // The source may have asked for reloads already while it was set up, so only a rise above this
    // number shows that the refusal was reported.
    const int reloads = screen->reloads;
    source->commitEditingStyle(table, UITableViewCellEditingStyle::Delete, {0, 0});
    advance(0.1);
    EXPECT_EQ(source->rowCount(), 1u);
    EXPECT_GT(screen->reloads, reloads);
    EXPECT_EQ(storage->bytes.count(1), 1u);
    // The user is told as well, by one alert. The refusal set above is used up by this attempt, so
    // the same deletion goes through the second time.
    EXPECT_EQ(UIAlertBase::history().size(), 1u);

    table.reloadData();  // as the screen does when it hears
    source->commitEditingStyle(table, UITableViewCellEditingStyle::Delete, {0, 0});
    advance(0.1);
    EXPECT_EQ(source->rowCount(), 0u);
    EXPECT_EQ(storage->bytes.count(1), 0u);
}

// Article id 0 stands for a page without an article. Such a document has one row under its own
// name, whether it is read by the same manager or by a new one over the same storage; as soon as a
// known article refers to it, the row moves to that article instead of a second one being added.
TEST_F(DocumentsListTest, ADataSheetOfAnInformationPageIsListedOnceAndStaysListedAfterARestart) {
    using RowName = std::pair<std::string, uint32_t>;
    storage->articles[7] = article("Drill");
    // Makes a new source on each call, so the rows come from what the manager and its storage hold
    // now and not from a list kept since the last check.
    auto accountRows = [&](const std::shared_ptr<DocumentManager>& documents) {
        auto source = DocumentsSource::makeForAccount(documents);
        std::vector<RowName> out;
        for (const auto& row : source->rows()) out.emplace_back(*row.info->name(), row.articleId.value_or(0));
        return out;
    };
    // Downloaded from the Service page's list, whose page names no article (0).
    auto listed = DocumentsSource::makeForArticle(items({{3, "Energy label"}}), 0, manager);
    listed->setDelegate(screen);
    listed->loadDocument(0);
    storage->finishDownload(*manager, 3, "%PDF-1.4 label");
    EXPECT_EQ(accountRows(manager), (std::vector<RowName>{{"Energy label", 0}}));

    // The next start: a new manager over the same stores; opened from the page again, still one row.
    auto restarted = DocumentManager::make(storage);
    EXPECT_EQ(accountRows(restarted), (std::vector<RowName>{{"Energy label", 0}}));
    restarted->loadDocument(3, "Energy label", 0, nullptr);
    EXPECT_EQ(accountRows(restarted), (std::vector<RowName>{{"Energy label", 0}}));
    // Opened from an article's detail as well: listed under the article, still once.
    restarted->loadDocument(3, "Energy label", 7, nullptr);
    EXPECT_EQ(accountRows(restarted), (std::vector<RowName>{{"Energy label", 7}}));
    listed->removeDelegate();
}

TEST_F(DocumentsListTest, OpeningAStoredDocumentWritesItIntoAFreshFolder) {
    storage->storeInfo(1, "../../escape", {7});
    storage->bytes[1] = "%PDF-1.4 one";
    storage->storeInfo(2, "Second", {7});
    storage->bytes[2] = "%PDF-1.4 two";
    storage->articles[7] = article("Drill");
    auto source = accountSourceThatOpensPdfs();
    ASSERT_EQ(source->rowCount(), 2u);

    // Neither document has a modification time set, so the test does not rely on their order but
    // looks the row up by name. With two rows, the other one is 1 - escapeRow.
    long escapeRow = *source->rows()[0].info->name() == "Second" ? 1 : 0;
    source->didSelectRowAtIndexPath(table, {0, escapeRow});
    // A tap only notes the row; the PDF opens once the manager delivers the bytes. The noted row
    // goes back to -1 afterwards, so that a later delivery does not open the document again.
    EXPECT_EQ(source->selectedRow(), int32_t(escapeRow));
    std::thread engine([&] { storage->finishDownload(*manager, 1, "%PDF-1.4 one"); });
    engine.join();
    advance(1);
    namespace fs = std::filesystem;
    fs::path folder = DocumentsSource::temporaryFolder();
    // The name "../../escape" loses its first dot and both slashes, which gives "_._.._escape", so
    // the file lies directly in the folder. The title shown further down keeps the name as it was
    // stored.
    EXPECT_TRUE(fs::exists(folder / "_._.._escape.pdf"));
    EXPECT_EQ(source->selectedRow(), -1);
    auto pdf = std::dynamic_pointer_cast<DocumentPdfViewController>(navigation->topViewController());
    ASSERT_TRUE(pdf);
    EXPECT_EQ(pdf->pdfPath(), (folder / "_._.._escape.pdf").string());
    EXPECT_EQ(pdf->articleId(), 7u);  // account mode hands the article on
    EXPECT_EQ(pdf->title(), "../../escape");

    // The second opening finds the bytes kept and replaces the folder.
    manager->subscribe(2, std::dynamic_pointer_cast<DocumentReceiver>(source));
    source->didSelectRowAtIndexPath(table, {0, 1 - escapeRow});
    storage->finishDownload(*manager, 2, "%PDF-1.4 two");
    advance(1);
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(folder)) files.push_back(entry.path().filename().string());
    // Just the second file is left: the folder is emptied for each opening, so the path handed to
    // an earlier PDF screen does not outlive the next one.
    EXPECT_EQ(files, (std::vector<std::string>{"Second.pdf"}));

    URLNavigator::shared().urlMap().removeURL(ZDRURL::URL("documents/pdf"));
    window->setRootViewController(nullptr);
}

// A document that cannot be written where it is opened from (a full disk; here its folder's place is taken)
// opens nothing, no broken file is left, the user is told, and the row is no longer waiting to open.
TEST_F(DocumentsListTest, ADocumentThatCannotBeWrittenToBeOpenedSaysSoAndOpensNothing) {
    namespace fs = std::filesystem;
    storage->storeInfo(1, "Manual", {7});
    storage->bytes[1] = "%PDF-1.4 one";
    storage->articles[7] = article("Drill");
    auto source = accountSourceThatOpensPdfs();
    fs::path tmp = fs::path(Directories::dataDirectory()) / "tmp";
    fs::remove_all(tmp);
    // The stream is a temporary and is closed at the end of this statement, so a plain file named
    // tmp stands there before the row is tapped, and no folder can be created under that path.
    std::ofstream(tmp) << "not a folder";

    source->didSelectRowAtIndexPath(table, {0, 0});
    storage->finishDownload(*manager, 1, "%PDF-1.4 one");
    advance(1);
    EXPECT_FALSE(std::dynamic_pointer_cast<DocumentPdfViewController>(navigation->topViewController()));
    EXPECT_EQ(source->selectedRow(), -1);
    ASSERT_EQ(UIAlertBase::history().size(), 1u);
    EXPECT_EQ(UIAlertBase::history()[0].message,
              "The document could not be saved for reading on this device. Please free some storage space and try again.");
    EXPECT_EQ(storage->bytes.count(1), 1u) << "the stored document stays";

    URLNavigator::shared().urlMap().removeURL(ZDRURL::URL("documents/pdf"));
    window->setRootViewController(nullptr);
}

// selectedIdentifier is the document waiting to be opened, with 0 for none. Reports reach the
// source for every document it lists, so it must compare ids: the cancelled document 2 leaves the
// wait for 1 alone, and the error for 1 ends it. Both values are checked before the loop runs
// again, so they change within the call.
TEST_F(DocumentsListTest, CancellingAnotherDocumentKeepsThePendingOpening) {
    storage->bytes[1] = "pdf";
    auto source = DocumentsSource::makeForArticle(items({{1, "One"}, {2, "Two"}}), 7, manager);
    source->setDelegate(screen);
    source->didSelectRowAtIndexPath(table, {0, 0});
    source->loadDocument(1);
    manager->loadDocumentCancelled(2);
    EXPECT_EQ(source->selectedIdentifier(), 1u);
    manager->loadDocumentError(makeError("test", 1), 1);
    EXPECT_EQ(source->selectedIdentifier(), 0u);
    advance(0.1);
}

TEST_F(DocumentsListTest, TheAccountScreenWithoutDocumentsSaysItHasNoDataSheetsAndHasNoTrash) {
    auto documents = showAccountScreen();
    EXPECT_TRUE(documents->isAccountMode());
    EXPECT_FALSE(documents->emptyLabel()->isHidden());
    EXPECT_EQ(documents->emptyLabel()->text(), "No data sheets.");
    ASSERT_TRUE(documents->trashButton());
    EXPECT_FALSE(documents->trashButton()->isEnabled());
    window->setRootViewController(nullptr);
}

// The rows are read from the stores once as a screen first shows, and again each time it shows anew.
TEST_F(DocumentsListTest, TheRowsAreReadOnceAsTheScreenFirstShows) {
    storage->storeInfo(1, "One", {7});
    storage->bytes[1] = "pdf";
    storage->articles[7] = article("Drill");
    auto documents = showAccountScreen();
    EXPECT_EQ(storage->infoListReads, 1);
    auto navigation = documents->navigationController();
    // Any other controller on top hides the list; popping it makes the list appear anew, which is
    // the second reading. A count of 3 would mean that a single appearance reads twice.
    navigation->pushViewController(std::make_shared<UIViewController>(), false);
    advance(1);
    navigation->popViewControllerAnimated(false);
    advance(1);
    EXPECT_EQ(storage->infoListReads, 2);

    storage->stateReads = 0;
    showArticleScreen(items({{1, "One"}, {2, "Two"}}), 7);
    // Article mode asks for the state of each item, so two items mean two reads. A higher number
    // would show that rows are read more than once while the screen opens.
    EXPECT_EQ(storage->stateReads, 2);
    window->setRootViewController(nullptr);
}

// Button 0 of the question keeps the documents and button 1 deletes them. Until the yes, the bytes
// must still be in the storage; after it, the trash button and the empty label have to follow the
// emptied list.
TEST_F(DocumentsListTest, DeleteAllAsksFirst) {
    storage->storeInfo(1, "One", {7});
    storage->bytes[1] = "pdf";
    storage->articles[7] = article("Drill");
    auto documents = showAccountScreen();
    EXPECT_TRUE(documents->trashButton()->isEnabled());
    EXPECT_TRUE(documents->emptyLabel()->isHidden());
    // The question in each shop language's own words, not the screen's title set into a sentence.
    for (const auto& [language, question] : std::vector<std::pair<std::string, std::string>>{
             {"de", "Alle Datenblätter löschen?"},
             {"en", "Delete all data sheets?"},
             {"fr", "Supprimer toutes les fiches techniques\u00a0?"}}) {
        ZDRLocalization::sharedLocalization().setLocaleIdentifier(language);
        documents->deleteAllDocuments();
        ASSERT_EQ(UIAlertBase::shownAlerts().size(), 1u);
        EXPECT_EQ(UIAlertBase::shownAlerts()[0]->title(), question) << language;
        UIAlertBase::shownAlerts()[0]->pressButton(0);  // no
        // Lets the answered alert go away, so that the next round again finds exactly one on show.
        advance(1);
    }
    // The localization is shared by the whole process; without this, French would stay set for the
    // rest of this test and for those after it.
    ZDRLocalization::sharedLocalization().setLocaleIdentifier(std::nullopt);
    EXPECT_TRUE(storage->bytes.count(1));
    documents->deleteAllDocuments();
    auto alerts = UIAlertBase::shownAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    alerts[0]->pressButton(0);  // no
    advance(1);
    EXPECT_TRUE(storage->bytes.count(1));
    documents->deleteAllDocuments();
    UIAlertBase::shownAlerts()[0]->pressButton(1);  // yes
    advance(1);
    EXPECT_TRUE(storage->bytes.empty());
    EXPECT_FALSE(documents->trashButton()->isEnabled());
    EXPECT_FALSE(documents->emptyLabel()->isHidden());
    window->setRootViewController(nullptr);
}

// Without an article there is a single choice, so showActionChoices acts on it at once and no
// sheet appears. With one there are two, and the sheet counts three buttons because of its cancel
// button.
TEST_F(DocumentsListTest, ThePdfScreenMailsAtOnceWithoutAnArticleAndOffersBothWithOne) {
    std::filesystem::create_directories(DocumentsSource::temporaryFolder());
    std::string path = DocumentsSource::temporaryFolder() + "/x.pdf";
    std::ofstream(path) << "%PDF-1.4 x";
    auto alone = std::make_shared<DocumentPdfViewController>();
    alone->initWithNavigatorURL("", {{"pdfPath", Value(path)}, {"pdfTitle", Value("X")}});
    EXPECT_EQ(alone->actionChoices(), (std::vector<std::string>{"Recommend by e-mail"}));
    alone->showActionChoices(nullptr);
    EXPECT_FALSE(alone->actionSheet());

    auto withArticle = std::make_shared<DocumentPdfViewController>();
    withArticle->initWithNavigatorURL("", {{"pdfPath", Value(path)}, {"pdfTitle", Value("X")}, {"articleId", Value(7)}});
    EXPECT_EQ(withArticle->title(), "X");
    auto navigation = std::make_shared<UINavigationController>();
    makeWindow();
    navigation->pushViewController(withArticle, false);
    window->setRootViewController(navigation);
    advance(1);
    withArticle->showActionChoices(nullptr);
    auto sheet = withArticle->actionSheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->numberOfButtons(), 3);
    withArticle->showActionChoices(nullptr);
    EXPECT_EQ(withArticle->actionSheet(), sheet);  // one sheet at a time
    // The controller lets go of its sheet only when it is dismissed. Were it kept after a cancel,
    // the check for an open sheet would stop the choices from being shown a second time.
    sheet->pressButton(sheet->cancelButtonIndex());
    advance(1);
    EXPECT_FALSE(withArticle->actionSheet());
    withArticle->showActionChoices(nullptr);
    EXPECT_TRUE(withArticle->actionSheet());
    withArticle->actionSheet()->pressButton(withArticle->actionSheet()->cancelButtonIndex());
    advance(1);
    window->setRootViewController(nullptr);
}

// A data sheet whose file is gone or damaged when its screen opens shows no blank page but says so, and the log
// names the file; a mail asked for once the file has gone (another opening replaced the folder) is not sent
// without its data sheet: the user is told.
TEST_F(DocumentsListTest, APdfScreenWhoseFileIsGoneOrDamagedSaysSoAndMailsNothingWithoutIt) {
    namespace fs = std::filesystem;
    fs::create_directories(DocumentsSource::temporaryFolder());
    struct Case {
        const char* file;
        const char* bytes;  // none: no file
    };
    for (const Case& c : {Case{"gone.pdf", nullptr}, Case{"cut.pdf", "%PDF-1.4 cut off"}}) {
        SCOPED_TRACE(c.file);
        std::string path = DocumentsSource::temporaryFolder() + "/" + c.file;
        if (c.bytes) std::ofstream(path) << c.bytes;
        testsupport::LogCapture log;
        auto pdf = std::make_shared<DocumentPdfViewController>();
        pdf->initWithNavigatorURL("", {{"pdfPath", Value(path)}, {"pdfTitle", Value("Manual")}});
        // Asking for the view loads it, and with it the document, although the controller is in no
        // window.
        pdf->view();
        // Loading ends at a later turn of the loop. The wait stops as soon as the message label
        // exists, or after five seconds, when the ASSERT below fails instead of a null label being
        // read.
        RunLoop::runUntil([&] { return pdf->messageLabel() != nullptr; }, std::chrono::seconds(5));
        ASSERT_TRUE(pdf->messageLabel());
        EXPECT_FALSE(pdf->messageLabel()->isHidden());
        EXPECT_EQ(pdf->messageLabel()->text(), "The document could not be loaded.");
        EXPECT_TRUE(pdf->webView()->isHidden());
        EXPECT_TRUE(log.contains(path)) << ::testing::PrintToString(log.lines());
    }
    // Seen on both devices (<build>/pictures/screens/data-sheet-gone-*.png): the message over the screen.
    TextMeasurer::setCurrent(TextMeasurer::pango());
    struct Restore {
        // The measurer is set for the whole process. A failed ASSERT returns from the test at
        // once, so the destructor puts the fixed one back on that way out too, and later tests
        // measure as they expect.
        ~Restore() { TextMeasurer::setCurrent(TextMeasurer::fixed()); }
    } restore;
    for (const char* device : {"phone", "tablet"}) {
        SCOPED_TRACE(device);
        // The device is switched before the window is made further down, so that the window is
        // built for the tablet.
        if (std::string(device) == "tablet") useTablet();
        auto pdf = std::make_shared<DocumentPdfViewController>();
        pdf->initWithNavigatorURL("", {{"pdfPath", Value(DocumentsSource::temporaryFolder() + "/gone.pdf")},
                                       {"pdfTitle", Value("Cordless drill: data sheet")}});
        auto navigation = std::make_shared<UINavigationController>();
        navigation->pushViewController(pdf, false);
        makeWindow()->setRootViewController(navigation);
        RunLoop::runUntil([&] { return pdf->messageLabel() != nullptr; }, std::chrono::seconds(5));
        ASSERT_TRUE(pdf->messageLabel());
        window->layoutIfNeeded();
        // Converting to a null view gives coordinates in the window, which is what the comparison
        // with the window's bounds needs; the label's own frame is relative to its superview.
        CGRect message = pdf->messageLabel()->convertRectToView(pdf->messageLabel()->bounds(), nullptr);
        EXPECT_TRUE(message.origin.x >= 0 && message.origin.y >= 0 && CGRectGetMaxX(message) <= window->bounds().size.width &&
                    CGRectGetMaxY(message) <= window->bounds().size.height);
        ASSERT_TRUE(window->snapshotImage()->writePNG(screenstest::pictureDir() + "/data-sheet-gone-" + device + ".png"));
        window->setRootViewController(nullptr);
    }

    std::string path = DocumentsSource::temporaryFolder() + "/Manual.pdf";
    std::ofstream(path) << "%PDF-1.4 manual";
    auto pdf = std::make_shared<DocumentPdfViewController>();
    pdf->initWithNavigatorURL("", {{"pdfPath", Value(path)}, {"pdfTitle", Value("Manual")}});
    // The file still exists when the controller gets its path and is gone when the mail is asked
    // for. The controller has no article, so showActionChoices goes straight to the mail and meets
    // the missing file.
    fs::remove_all(DocumentsSource::temporaryFolder());
    // The history keeps alerts from earlier in the test too; cleared here, its single entry can
    // only come from the mail.
    UIAlertBase::clearHistory();
    testsupport::LogCapture log;
    pdf->showActionChoices(nullptr);
    ASSERT_EQ(UIAlertBase::history().size(), 1u);
    EXPECT_EQ(UIAlertBase::history()[0].message,
              "The data sheet is no longer on this device, so no mail was made. Please open it again from the list and "
              "send it from there.");
    EXPECT_TRUE(log.contains(path));
}

// ---- Pictures of every state, looked at (<build>/pictures/screens/documents-states-*.png)

TEST_F(DocumentsListTest, EveryStateIsDrawn) {
    TextMeasurer::setCurrent(TextMeasurer::pango());
    struct Restore {
        ~Restore() { TextMeasurer::setCurrent(TextMeasurer::fixed()); }
    } restore;
    storage->articles[7] = article("Cordless Drill 18 V with two batteries, charger and case");
    storage->storeInfo(1, "Data sheet", {7});
    storage->storeInfo(2, "Not on the device", {7});
    storage->storeInfo(3, "Safety data sheet, an older edition", {7});
    storage->storeInfo(4, "Operating instructions in twelve languages, complete edition", {7});
    // Together with the next two lines this puts one document in each state: 1 has bytes, 2 has
    // none, 3 has bytes but is marked old, and 4 is on its way. Article mode shows them as 0, 1, 2
    // and 3.
    storage->bytes = {{1, "a"}, {3, "c"}};
    storage->old = {3};
    storage->downloading = {4};
    storage->modified = {{1, 300}, {3, 200}};
    // Every cell's parts stay inside it, and the button beside the texts.
    auto checkCells = [](const DocumentsViewController& documents) {
        for (const auto& view : documents.tableView()->visibleCells()) {
            auto cell = std::dynamic_pointer_cast<DocumentCell>(view);
            // An ASSERT inside a lambda leaves just the lambda. A cell of the wrong type therefore
            // fails the test but does not keep the picture from being written.
            ASSERT_TRUE(cell);
            CGRect content = cell->contentView()->bounds();
            for (const auto& part : std::initializer_list<std::shared_ptr<UIView>>{cell->nameLabel(), cell->actionButton()}) {
                if (part->isHidden()) continue;
                CGRect frame = part->frame();
                EXPECT_TRUE(frame.origin.x >= 0 && frame.origin.y >= 0 && CGRectGetMaxX(frame) <= content.size.width &&
                            CGRectGetMaxY(frame) <= content.size.height)
                    << cell->nameLabel()->text();
            }
            if (!cell->actionButton()->isHidden()) {
                // Compared only while the button shows, because beside a hidden one the name may
                // use the full width.
                EXPECT_LE(CGRectGetMaxX(cell->nameLabel()->frame()), cell->actionButton()->frame().origin.x);
            }
        }
    };

    auto documents = showArticleScreen(items({{1, "Data sheet"}, {2, "Not on the device"},
                                              {3, "Safety data sheet, an older edition"},
                                              {4, "Operating instructions in twelve languages, complete edition"}}),
                                       7);
    EXPECT_EQ(availabilities(*documents->docSource()), (std::vector<int32_t>{0, 1, 2, 3}));
    manager->setDocumentProgress(0.4f, 1200000, 3000000, 4);
    // The progress is delivered by the main loop. Without this step the picture would show
    // document 4 without its numbers.
    advance(0.1);
    window->layoutIfNeeded();
    checkCells(*documents);
    ASSERT_TRUE(window->snapshotImage()->writePNG(screenstest::pictureDir() + "/documents-states-article.png"));

    documents = showAccountScreen();
    // The account lists three of the four: document 2 is neither stored nor on its way and is left
    // out, while the running download of 4 is listed although it has no bytes yet. Documents 1 and
    // 3 come in the order of their modification values, 300 and 200, and 4, which has none, comes
    // last.
    EXPECT_EQ(availabilities(*documents->docSource()), (std::vector<int32_t>{0, 2, 3}));
    window->layoutIfNeeded();
    checkCells(*documents);
    ASSERT_TRUE(window->snapshotImage()->writePNG(screenstest::pictureDir() + "/documents-states-account.png"));
    window->setRootViewController(nullptr);
}

}  // namespace

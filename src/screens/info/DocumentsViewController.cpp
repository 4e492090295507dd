/*
 * Runs one documents table in two modes, settled before the table is built: initWithNavigatorURL
 * makes an article source when the query carries an item array, otherwise the first docSource()
 * call makes the account source. viewWillAppear attaches the screen as the source's delegate and
 * viewDidDisappear detaches it. Rows can arrive after the call that asks for them, so the trash
 * button, the empty label and the table are refreshed right after asking and again when the source
 * reports back.
 */
#include "screens/info/DocumentsViewController.h"
#include "config/BackgroundView.h"
#include "config/ZDRShopConfig.h"
#include "foundation/ZDRFormat.h"
#include "platform/ThreadChecker.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UIScreen.h"
#include "toolkit/services/DocumentServices.h"
#include "toolkit/services/NavigationServices.h"
#include "platform/ui/URLNavigator.h"
#include "toolkit/ZDRViewControllerAdditions.h"

using namespace platform;

DocumentsViewController::DocumentsViewController(std::shared_ptr<DocumentManager> manager) : manager_(std::move(manager)) {
    setTitle(localized("datasheets"));
    setHidesBottomBarWhenPushed(false);
}

// Looked up at first need and then kept. While there is no documents service the result stays
// null, and the next call tries again.
std::shared_ptr<DocumentManager> DocumentsViewController::manager() {
    if (!manager_)
        if (auto documents = services().documents()) manager_ = documents->dm();
    return manager_;
}

void DocumentsViewController::initWithNavigatorURL(const std::string&, const NavigatorQuery& query) {
    auto items = query.find("documentsActionItems");
    // Leaving here keeps articleMode_ false, so docSource() later makes the account list. An empty
    // array does pass, and gives an article list without rows.
    if (items == query.end() || !items->second.isArray()) return;
    articleMode_ = true;
    for (const auto& value : items->second.array()) {
        // Entries of another kind are skipped silently: three values with one plain string among
        // them give at most two items.
        if (!value.isObject()) continue;
        if (auto item = std::dynamic_pointer_cast<const RDocumentsActionItem>(value.object()))
            documentsActionItems_.push_back(item);
    }
    auto article = query.find("articleId");
    if (article != query.end() && article->second.isNumber()) articleId_ = uint32_t(article->second.toInt());
    source_ = DocumentsSource::makeForArticle(documentsActionItems_, articleId_, manager());
    source_->setServices(services());
    rowsJustRead_ = true;
}

// Makes a source only in account mode, as article mode has set source_ already. The same source
// then serves until the screen goes.
const std::shared_ptr<DocumentsSource>& DocumentsViewController::docSource() {
    if (!source_) {
        source_ = DocumentsSource::makeForAccount(manager());
        source_->setServices(services());
        rowsJustRead_ = true;
    }
    return source_;
}

void DocumentsViewController::loadView() {
    SC_ASSERT_MAIN_THREAD();
    CGRect frame = UIScreen::mainScreen()->applicationFrame();
    // The height loses 93 points, so a frame 460 high gives a view of 367; the flexible mask lets
    // it follow later size changes.
    auto root = std::make_shared<UIView>(CGRectMake(0, 0, frame.size.width, frame.size.height - 44 - 49));
    root->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    setView(root);

    table_ = std::make_shared<UITableView>(root->bounds(), UITableViewStyle::Grouped);
    table_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    table_->setDataSource(docSource());
    table_->setTableDelegate(docSource());
    // Colours the shop does not configure keep the table's own.
    bool present = false;
    // The lookups share one flag, so each result has to be used before the next call.
    auto separator = color("groupedSeparatorColor", config::kScopeCatalog, &present);
    if (present) table_->setSeparatorColor(separator);
    table_->setSeparatorStyle(UITableViewCellSeparatorStyle::SingleLine);
    auto background = color("tableViewBackgroundColor", config::kScopeCatalog, &present);
    table_->setBackgroundColor(present ? background : UIColor::clearColor());
    table_->setBackgroundView(std::make_shared<config::BackgroundView>(table_->bounds(), "articleDetail"));
    root->addSubview(table_);

    // Added after the table with the same frame, so it lies over the rows when shown. It starts
    // hidden because nothing is known about the rows yet.
    emptyLabel_ = std::make_shared<UILabel>(table_->frame());
    emptyLabel_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    emptyLabel_->setTextAlignment(NSTextAlignment::Center);
    emptyLabel_->setText(localized("datasheets_none"));
    auto text = color("textColor", kShop, &present);
    emptyLabel_->setTextColor(present ? text : UIColor::darkGrayColor());
    emptyLabel_->setBackgroundColor(table_->backgroundColor());
    emptyLabel_->setHidden(true);
    root->addSubview(emptyLabel_);

    // An existing right button is left alone; trash_ then stays null, hence the checks before each
    // use.
    if (!articleMode_ && !navigationItem()->rightBarButtonItem()) {
        // The screen owns the button and the button owns this closure, so a strong capture would
        // keep both alive for good.
        std::weak_ptr<DocumentsViewController> weak = std::static_pointer_cast<DocumentsViewController>(selfPtr());
        trash_ = std::make_shared<UIBarButtonItem>(UIBarButtonSystemItem::Trash, [weak](UIBarButtonItem&) {
            if (auto self = weak.lock()) self->deleteAllDocuments();
        });
        navigationItem()->setRightBarButtonItem(trash_, false);
    }
}

void DocumentsViewController::viewWillAppear(bool animated) {
    ScreenViewController::viewWillAppear(animated);
    const auto& source = docSource();
    // Attached before the rows are asked for, so that the screen hears of their arrival.
    source->setDelegate(std::dynamic_pointer_cast<DocumentsViewControllerProtocol>(selfPtr()));
    // A source reads its rows when it is made; each later appearance reads them again, as a download or a
    // deletion elsewhere may have changed them.
    if (!rowsJustRead_) {
        if (articleMode_)
            source->reloadData(documentsActionItems_, articleId_);
        else
            source->reloadData();
    }
    rowsJustRead_ = false;
    if (!articleMode_ && trash_) trash_->setEnabled(source->rowCount() > 0);
    // Zero rows count as empty only once no read is under way; otherwise the label would flash
    // before the rows come.
    if (emptyLabel_) emptyLabel_->setHidden(source->rowCount() > 0 || source->isReadingRows());
    if (table_) table_->reloadData();
}

void DocumentsViewController::viewDidDisappear(bool animated) {
    ScreenViewController::viewDidDisappear(animated);
    // Uses source_ directly, since docSource() would make a source just to detach from it.
    if (source_) source_->removeDelegate();
}

void DocumentsViewController::deleteAllDocuments() {
    SC_ASSERT_MAIN_THREAD();
    // The question in words of its own: the screen's title set into "delete all %@" read "Supprimer tous les Fiches
    // techniques" in French (gender and capital wrong). String tables without it keep the composed form.
    std::string question = localized("delete_all_datasheets_confirm");
    // A missing text comes back as its own key, which is how its absence is noticed.
    if (question == "delete_all_datasheets_confirm")
        question = formatWithObjects(localized("delete_confirm_f"), {localized("datasheets")});
    auto alert = std::make_shared<UIAlertView>(question, std::string(),
                                               std::dynamic_pointer_cast<UIAlertViewDelegate>(selfPtr()),
                                               localized("no"), std::vector<std::string>{localized("yes")});
    alert->show();
}

void DocumentsViewController::alertViewDidDismissWithButtonIndex(UIAlertView&, long index) {
    // Index 0 is "no" and 1 is "yes", following the order given to the alert.
    if (index != 1 || articleMode_) return;
    if (auto m = manager()) m->deleteAllDocuments();
    docSource()->reloadData();  // read behind the deletion
    // The old rows stay until the new read ends, so after deleting five the count may still be
    // five here; the source's later report settles the button and label.
    if (trash_) trash_->setEnabled(docSource()->rowCount() > 0);
    if (emptyLabel_) emptyLabel_->setHidden(docSource()->rowCount() > 0 || docSource()->isReadingRows());
    if (table_) table_->reloadData();
}

void DocumentsViewController::sourceBecameEmpty() {
    if (!articleMode_ && trash_) trash_->setEnabled(false);
    if (emptyLabel_ && source_) emptyLabel_->setHidden(source_->rowCount() > 0);
}

bool DocumentsViewController::openDocumentScreen(const std::string& url, const NavigatorQuery& query) {
    SC_ASSERT_MAIN_THREAD();
    // Only a list inside a tablet's popover keeps its document there; elsewhere the navigator opens it.
    auto navigation = services().navigation();
    // False, also without a navigation service, hands the opening back to the source.
    return navigation && ZDRAdditions::pushInPopover(*this, navigation->navigator(), url, query);
}

void DocumentsViewController::reloadData() {
    // The rows may have come after the screen appeared.
    if (source_ && !articleMode_ && trash_) trash_->setEnabled(source_->rowCount() > 0);
    if (source_ && emptyLabel_) emptyLabel_->setHidden(source_->rowCount() > 0 || source_->isReadingRows());
    if (table_) table_->reloadData();
}

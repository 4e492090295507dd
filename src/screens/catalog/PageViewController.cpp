/*
 * Shows one content page, either as a table or, for HTML by configuration, as a web view filling
 * the screen. The query is read first and fixes the page and its mode; loadView then builds the
 * views, and viewDidLoad fills them. The table asks this controller for rows and heights, which
 * depend on the page type. Heights known only after loading come back later, through
 * webViewDidFinishLoad or updateHeightForCell, and make the table measure again. With the
 * full-screen web view there is no table, hence the checks of table_.
 */
#include "screens/catalog/PageViewController.h"
#include <algorithm>
#include <cmath>
#include "config/BackgroundView.h"
#include "config/ThemeHelper.h"
#include "foundation/ZDRIdent.h"
#include "foundation/ZDRLocalization.h"
#include "model/RAction.h"
#include "model/RSupplier.h"
#include "platform/ThreadChecker.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/UIBarItems.h"
#include "platform/ui/UINavigationController.h"
#include "screens/catalog/CellFactory.h"
#include "screens/catalog/DepartmentScreenQuery.h"
#include "screens/catalog/HtmlCell.h"
#include "screens/catalog/ImageCell.h"
#include "screens/catalog/KeyValueCell.h"
#include "screens/catalog/TextCell.h"
#include "screens/common/ArticleDetailLook.h"
#include "screens/common/ContentLinkPolicy.h"
#include "screens/common/DeveloperGestureHook.h"
#include "toolkit/services/DocumentServices.h"
#include "toolkit/ListShopConfig.h"
#include "toolkit/ZDRGroupedTableViewCellBackground.h"
#include "toolkit/ZDRGroupedTableViewHeaderFactory.h"
#include "toolkit/ZDRViewAdditions.h"
#include "toolkit/services/NavigationServices.h"

using namespace platform;

namespace {

// The page of the application's information record under the key, none when there is none.
RPagePtr informationPage(const Value& identifier, const ScreenServices& services) {
    auto documents = services.documents();
    if (!documents) return nullptr;
    ZDRIdentPtr key;
    if (identifier.isString()) key = ZDRIdent::make(identifier.toString());
    else if (identifier.isNumber()) key = ZDRIdent32::make(uint32_t(identifier.toInt()));
    // An identifier that is neither text nor a number leaves no key and finds nothing.
    if (!key) return nullptr;
    auto informations = documents->informations();
    const auto* found = informations.find(key);
    // The lookup gives a pointer that is null when the key is absent; a record of another type is
    // dropped by the cast.
    auto information = found ? std::dynamic_pointer_cast<RInformation>(*found) : nullptr;
    return information ? information->page() : nullptr;
}

UIFontPtr catalogFont(const char* name) { return ListShopConfig::getFont(config::kScopeCatalog, name); }

}  // namespace

PageViewController::PageViewController() = default;

PageViewController::~PageViewController() = default;

// An information identifier wins over a page in the query, even when it leads to no page; the
// screen then shows the missing-page note. It also marks the screen as an information page, which
// loadView and the cells draw differently. An article id that is not a number is ignored.
void PageViewController::readQuery(const NavigatorQuery& query) {
    if (auto it = query.find("informationIdentifier"); it != query.end()) {
        fromInformation_ = true;
        page_ = informationPage(it->second, services());
    } else {
        page_ = detaillook::queryObject<const RPage>(query, "page");
    }
    if (auto it = query.find("articleId"); it != query.end() && it->second.isNumber())
        articleId_ = uint32_t(it->second.toInt());
    // The shop decides; a query value of the same name is not read.
    htmlFullScreen_ = detaillook::flag(detaillook::kShop, "htmlPagesFullScreen");
    setTitle(page_ ? page_->title().value_or("") : "");
}

void PageViewController::initWithNavigatorURL(const std::string&, const NavigatorQuery& query) { readQuery(query); }

bool PageViewController::initWithNavigatorSelector(const std::string& selector, const std::vector<std::string>&,
                                                   const NavigatorQuery& query) {
    // Both modal selectors read their values from the query alone; the argument list is not used.
    // Any other selector is refused with false.
    if (selector == "initModal:" || selector == "initModal:query:") {
        initModal(query);
        return true;
    }
    return false;
}

void PageViewController::initModal(const NavigatorQuery& query) {
    SC_ASSERT_MAIN_THREAD();
    readQuery(query);
    // Has to be set before the view loads, since loadView reads it to add the close button.
    modal_ = true;
}

// All three answer false without a page. The other methods rely on them before they cast the page
// statically, so each test must stay ahead of its cast.
bool PageViewController::isCellPage() const { return page_ && page_->pageType() == RPage::kCellPage; }
bool PageViewController::isHtmlPage() const { return page_ && page_->pageType() == RPage::kHtmlPage; }
bool PageViewController::isTextPage() const { return page_ && page_->pageType() == RPage::kTextPage; }

// Makes the web view on first use and then hands out the same one, for the full screen or for the
// single row of an HTML page. It starts 1 point high; as a row it gets its real height once the
// content has loaded. After viewDidUnload the next call makes a new one.
const std::shared_ptr<UIWebView>& PageViewController::webView() {
    SC_ASSERT_MAIN_THREAD();
    if (!webView_) {
        webView_ = std::make_shared<UIWebView>(CGRectMake(1, 8, 0, 1));
        webView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
        webView_->setDelegate(std::dynamic_pointer_cast<UIWebViewDelegate>(selfPtr()));
        webView_->setUserInteractionEnabled(true);
        // 0 turns the data detectors off, so that numbers and addresses in the text do not become
        // links by themselves.
        webView_->setDataDetectorTypes(0);
        webView_->setScalesPageToFit(false);
    }
    return webView_;
}

void PageViewController::loadView() {
    SC_ASSERT_MAIN_THREAD();
    UIViewController::loadView();
    CGRect bounds = view()->bounds();
    // The web view stands alone here, and table_ stays null.
    if (showsHtmlFullScreen()) {
        view()->addSubview(webView());
        return;
    }
    auto background = std::make_shared<config::BackgroundView>(bounds, "page");
    // Information pages use a plain table without separator lines, others a grouped one. The style
    // also matters to the cells, which get the theme's background only outside information pages.
    table_ = std::make_shared<UITableView>(bounds, fromInformation_ ? UITableViewStyle::Plain : UITableViewStyle::Grouped);
    if (fromInformation_) table_->setSeparatorColor(UIColor::clearColor());
    table_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    table_->setDataSource(std::dynamic_pointer_cast<UITableViewDataSource>(selfPtr()));
    table_->setTableDelegate(std::dynamic_pointer_cast<UITableViewDelegate>(selfPtr()));
    if (auto color = detaillook::colorIfPresent(detaillook::kCatalog, "tableViewBackgroundColor"))
        table_->setBackgroundColor(color);
    table_->setBackgroundView(background);
    view()->addSubview(table_);
    if (modal_) {
        // The button is held by this controller's navigation item. A strong pointer in its handler
        // would form a cycle and keep the controller alive.
        std::weak_ptr<PageViewController> weak = std::static_pointer_cast<PageViewController>(selfPtr());
        navigationItem()->setRightBarButtonItem(std::make_shared<UIBarButtonItem>(
            ZDRLocalizedString("close"), UIBarButtonItemStyle::Bordered, [weak](UIBarButtonItem&) {
                if (auto self = weak.lock()) self->dismiss();
            }));
    }
}

void PageViewController::viewDidLoad() {
    ScreenViewController::viewDidLoad();
    // The developers' way into the diagnostics, which offer it only with the debug flag.
    if (page_ && page_->id() == std::optional<std::string>("about")) gestures_ = developergestures::install(selfPtr());
    if (showsHtmlFullScreen()) {
        // Uses the member directly, since loadView has already created the web view on this path.
        // The frame replaces the small one it was made with.
        webView_->setFrame(view()->bounds());
        webView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        webView_->loadHTMLString(std::static_pointer_cast<const RHtmlPage>(page_)->htmlString(),
                                 ContentLinkPolicy::kServerContentBaseURL);
        return;
    }
    // This row height is more than a default: heightForRowAtIndexPath takes it as the lower limit
    // of every row. Without a configured value the table's own height stays.
    table_->setRowHeight(detaillook::numberOr(detaillook::kShop, "defaultRowHeight", float(table_->rowHeight())));
    if (detaillook::flag(detaillook::kShop, "backgroundIsDark")) table_->setIndicatorStyle(UIScrollViewIndicatorStyle::White);
    if (!page_) {
        const double width = table_->bounds().size.width;
        // Without a page the table has no sections, so the note goes into the footer, with 20
        // points of space below it.
        missingNote_ = catalogueNote(width, ZDRLocalizedString("content_page_missing"));
        auto footer = std::make_shared<UIView>(CGRectMake(0, 0, width, CGRectGetMaxY(missingNote_->frame()) + 20));
        footer->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
        footer->addSubview(missingNote_);
        table_->setTableFooterView(footer);
    }
}

void PageViewController::viewWillAppear(bool animated) {
    ScreenViewController::viewWillAppear(animated);
    // Rows are measured for the table's width, which is final only now.
    if (table_) table_->reloadData();
}

// Lets go of the views and gestures but keeps the page and the stored row heights, so that
// loadView can build the screen again without a new query.
void PageViewController::viewDidUnload() {
    gestures_.reset();
    missingNote_.reset();
    table_.reset();
    webView_.reset();
    UIViewController::viewDidUnload();
}

void PageViewController::dismiss() { dismissViewController(true); }

long PageViewController::numberOfSectionsInTableView(UITableView&) {
    if (!page_) return 0;
    if (isCellPage()) return long(std::static_pointer_cast<const RCellPage>(page_)->cellGroups().size());
    // An HTML or text page is a single section with a single row.
    return 1;
}

long PageViewController::numberOfRowsInSection(UITableView&, long section) {
    if (!page_) return 0;
    if (!isCellPage()) return 1;
    const auto& groups = std::static_pointer_cast<const RCellPage>(page_)->cellGroups();
    // A section past the last group has no rows, so the index below is read only within the
    // groups.
    return section < long(groups.size()) ? long(groups[size_t(section)]->cells().size()) : 0;
}

std::optional<std::string> PageViewController::titleForHeaderInSection(UITableView&, long section) {
    if (!isCellPage()) return std::nullopt;
    const auto& groups = std::static_pointer_cast<const RCellPage>(page_)->cellGroups();
    if (section >= long(groups.size())) return std::nullopt;
    return groups[size_t(section)]->name();
}

std::optional<double> PageViewController::heightForHeaderInSection(UITableView& table, long section) {
    // The factory is made by the first call of viewForHeaderInSection; until then no height is
    // given. Afterwards the same factory answers for both view and height.
    if (!headerFactory_) return std::nullopt;
    return headerFactory_->heightForHeaderInSection(table, section);
}

std::shared_ptr<UIView> PageViewController::viewForHeaderInSection(UITableView& table, long section) {
    if (!isCellPage()) return nullptr;
    if (!headerFactory_) headerFactory_ = detaillook::sectionHeaderFactory();
    return headerFactory_->viewForHeaderInSection(table, section);
}

// Null stands for no cell page or a path outside the groups. The callers treat it as a row without
// an action and with the table's row height.
RCellPtr PageViewController::modelCellAt(const NSIndexPath& path) const {
    SC_ASSERT_MAIN_THREAD();
    if (!isCellPage()) return nullptr;
    const auto& groups = std::static_pointer_cast<const RCellPage>(page_)->cellGroups();
    if (path.section < 0 || path.section >= long(groups.size())) return nullptr;
    const auto& cells = groups[size_t(path.section)]->cells();
    return path.row >= 0 && path.row < long(cells.size()) ? cells[size_t(path.row)] : nullptr;
}

std::shared_ptr<CellView> PageViewController::createCellViewWithCell(const RCellPtr& cell, UITableViewCellStyle style,
                                                                     const std::string& identifier) {
    SC_ASSERT_MAIN_THREAD();
    return CellFactory::createCellViewWithCell(cell, style, identifier);
}

std::shared_ptr<UITableViewCell> PageViewController::cellForRowAtIndexPath(UITableView& table, const NSIndexPath& path) {
    std::shared_ptr<UITableViewCell> cell;
    // The row of an HTML page is built anew each time, but the web view is shared: adding it to
    // the new cell takes it out of the old one. Its x of 1 and the width less 2 leave a point free
    // on each side, 298 in a content of 300. The height is kept from the last load.
    if (isHtmlPage()) {
        cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::Default, "HTMLPage");
        auto& web = webView();
        cell->contentView()->addSubview(web);
        CGRect frame = web->frame();
        web->setFrame(CGRectMake(frame.origin.x, frame.origin.y, cell->contentView()->bounds().size.width - 2, frame.size.height));
        // Each request for this row loads the HTML again, and the end of the load may reload the
        // table. The round ends because webViewDidFinishLoad reloads only when the frame has
        // changed.
        web->loadHTMLString(std::static_pointer_cast<const RHtmlPage>(page_)->htmlString(),
                            ContentLinkPolicy::kServerContentBaseURL);
        cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
    } else if (isTextPage()) {
        cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::Default, "TextPage");
        cell->textLabel()->setFont(catalogFont("articleDetailPreviewFont"));
        cell->textLabel()->setNumberOfLines(0);
        cell->textLabel()->setText(std::static_pointer_cast<const RTextPage>(page_)->text());
        cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
    } else {
        RCellPtr model = modelCellAt(path);
        // The model's class name is the reuse identifier, so each kind of cell has its own pool.
        std::string identifier = model ? model->className() : "RCell";
        auto view = std::dynamic_pointer_cast<CellView>(table.dequeueReusableCellWithIdentifier(identifier));
        // A reused view must have been made for the same model class; otherwise the factory makes
        // a new one.
        if (view && model && view->cellClass() == model->className()) view->setCell(model);
        else view = createCellViewWithCell(model, UITableViewCellStyle::Default, identifier);
        // Leaves early with a bare row when the factory gives no view; the colours and backgrounds
        // below are not applied to it.
        if (!view) return std::make_shared<UITableViewCell>(UITableViewCellStyle::Default, identifier);
        auto self = std::dynamic_pointer_cast<CellViewDelegate>(selfPtr());
        if (auto html = std::dynamic_pointer_cast<HtmlCell>(view))
            html->setDelegate(std::dynamic_pointer_cast<UIWebViewDelegate>(selfPtr()));
        // An image cell reports its height later. The delegate brings the report here, and the
        // recorded path tells updateHeightForCell which row to reload.
        if (std::dynamic_pointer_cast<ImageCell>(view) && model) {
            view->setCellViewDelegate(self);
            updateIndexPathForCell(path, *model);
        }
        bool selectable = model && model->action();
        view->setSelectionStyle(selectable ? UITableViewCellSelectionStyle::Blue : UITableViewCellSelectionStyle::None);
        cell = view;
    }
    // Comes before the grouped background further down, which on a cell page replaces any
    // background view set here.
    if (!fromInformation_) config::ThemeHelper::setCellBackgroundForCell(*cell, path, table, config::kScopeCatalog);
    auto fill = detaillook::colorOr(detaillook::kCatalog, "articleDetailBackground", UIColor::whiteColor());
    cell->setBackgroundColor(fill);
    if (isCellPage()) {
        int32_t position = ZDRGroupedTableViewCellBackground::positionWithTableView(table, path);
        auto separator = detaillook::colorIfPresent(detaillook::kCatalog, "groupedSeparatorColor");
        auto border = detaillook::colorIfPresent(detaillook::kCatalog, "groupedCornerColor");
        auto background = std::make_shared<ZDRGroupedTableViewCellBackground>(cell->bounds());
        background->setTableViewPosition(position);
        background->setFillColor(fill);
        background->setSeparatorColor(separator);
        background->setBorderColor(border);
        cell->setBackgroundView(background);
        auto model = modelCellAt(path);
        // Only a cell with an action gets a selected background, in the same position and borders
        // as the normal one so that the row keeps its outline while pressed.
        if (model && model->action()) {
            auto selected = std::make_shared<ZDRGroupedTableViewCellBackground>(cell->bounds());
            selected->setTableViewPosition(position);
            selected->setFillColor(detaillook::colorIfPresent(detaillook::kCatalog, "selectedCellBackground"));
            selected->setSeparatorColor(separator);
            selected->setBorderColor(border);
            cell->setSelectedBackgroundView(selected);
        }
    }
    auto textColor = detaillook::colorOr(detaillook::kCatalog, "articleDetailTextcolor", UIColor::blackColor());
    for (const auto& label : {cell->textLabel(), cell->detailTextLabel()}) {
        // A cell may lack the detail label, depending on its style.
        if (!label) continue;
        label->setTextColor(textColor);
        label->setBackgroundColor(fill);
    }
    return cell;
}

double PageViewController::textPageHeight(const std::string& text, double tableWidth, double rowHeight) {
    (void)rowHeight;
    auto font = catalogFont("articleDetailPreviewFont");
    // The grouped table's margins and the cell's insets: 64 on a phone (10 and 10, 44), more on a wide table,
    // whose margins grow, so the text is measured in the width it is drawn in.
    double width = tableWidth - 2 * CellView::tableViewMarginForGroupedTableView(tableWidth) - 44;
    // The height is limited to 2000 points, so a longer text is measured only up to there.
    double measured = sizeWithFont(text, font, CGSizeMake(width, 2000), NSLineBreakMode::TruncateTail).height;
    double line = font->lineHeight();
    // Whole lines, counted without cutting the measured height first: with a line height that is not a whole
    // number, cutting would lose the last line and the text would end in an ellipsis.
    double lines = std::round(measured / line);
    // Adds 8 points and a second 8 reduced by the line's excess over the point size. With a line
    // of 20.3 and a 17-point font, a measured 101.5 is 5 lines, and the row is 101.5 + 8 + 4.7 =
    // 114.2 high.
    return std::max(30.0, lines * line + 8 + (8 - (line - font->pointSize())));
}

// Each page or cell type gives its own height, and the table's row height is the floor for all of
// them. A row without a model keeps exactly that height.
std::optional<double> PageViewController::heightForRowAtIndexPath(UITableView& table, const NSIndexPath& path) {
    double R = table.rowHeight();
    double height = R;
    if (isTextPage()) {
        height = textPageHeight(std::static_pointer_cast<const RTextPage>(page_)->text(), table.bounds().size.width, R);
    } else if (isHtmlPage()) {
        // The 16 are 8 above, the web view's y, and 8 below: content of 400 makes a row of 416.
        // Before the first load the web view is 1 high and the minimum applies.
        height = std::max(30.0, webView()->frame().size.height + 16);
    } else if (auto model = modelCellAt(path)) {
        switch (model->cellType()) {
        case RCell::kKeyValueCell: height = KeyValueCell::cellHeight(*model, table); break;
        case RCell::kTextCell: height = TextCell::cellHeight(*model, table); break;
        case RCell::kHtmlCell: height = HtmlCell::cellHeight(*model, table); break;
        case RCell::kImageCell: {
            auto stored = heightForCellView_.find(model.get());
            // A height reported by the image cell goes before the computed one; a stored 0 or less
            // does not count.
            height = stored != heightForCellView_.end() && stored->second > 0 ? stored->second
                                                                                : ImageCell::cellHeight(*model, table);
            break;
        }
        default: height = std::max(R, catalogFont("articleDetailPreviewFontTitle")->lineHeight() + 10);
        }
    }
    return std::max(height, R);
}

std::optional<NSIndexPath> PageViewController::willSelectRowAtIndexPath(UITableView&, const NSIndexPath& path) {
    auto model = modelCellAt(path);
    // Answering no path stops the selection, so didSelectRowAtIndexPath is meant for rows with an
    // action.
    if (!model || !model->action()) return std::nullopt;
    return path;
}

void PageViewController::didSelectRowAtIndexPath(UITableView& table, const NSIndexPath& path) {
    auto model = modelCellAt(path);
    // 0 is a page of no article: its actions name none.
    std::optional<uint32_t> article = articleId_ ? std::optional<uint32_t>(articleId_) : std::nullopt;
    if (model && model->action()) model->action()->trigger(article, navigationController());
    // Takes the highlight away whether or not an action ran, so the row is not still marked when
    // the user returns.
    table.deselectRowAtIndexPath(path, true);
}

bool PageViewController::shouldStartLoadWithRequest(UIWebView&, const std::string& url, UIWebViewNavigationType type) {
    // This controller is the delegate of its own web view and of the HTML cells, so links from all
    // of them pass through the same policy.
    return ContentLinkPolicy::shouldStartLoad(url, type, services().navigation());
}

void PageViewController::webViewDidFinishLoad(UIWebView& view) {
    // A full-screen web view scrolls within the view and has no row to fit.
    if (showsHtmlFullScreen()) return;
    if (isHtmlPage() && &view == webView_.get()) {
        CGRect before = view.frame();
        ZDRAdditions::resizeVertical(view);
        // The row takes its height from the web view, so a new frame needs a reload. That loads
        // the HTML once more; when the second load ends with the same frame, no further reload
        // follows.
        if (!(before == view.frame()) && table_) table_->reloadData();
        return;
    }
    if (isCellPage() && table_) {
        // An empty update block makes the table ask for its row heights again without building the
        // cells anew. A full reload would start the HTML cells' loads again.
        table_->beginUpdates();
        table_->endUpdates();
    }
}

// Gives the stored height as it is, otherwise the table's row height, or 0 while there is no
// table.
double PageViewController::heightForCell(const RCell& cell) {
    auto it = heightForCellView_.find(&cell);
    if (it != heightForCellView_.end()) return it->second;
    return table_ ? table_->rowHeight() : 0;
}

void PageViewController::updateHeightForCell(double height, const RCell& cell) {
    // Stored before the reload, because heightForRowAtIndexPath reads it during the reload. The
    // key is the model cell's address, which stays valid as long as page_ holds its cells. A cell
    // whose path is not yet known only has its height stored, for the next time the table asks.
    heightForCellView_[&cell] = height;
    auto it = indexPathForCellView_.find(&cell);
    if (it == indexPathForCellView_.end() || !table_) return;
    table_->reloadRowsAtIndexPaths({it->second}, UITableViewRowAnimation::None);
}

void PageViewController::updateIndexPathForCell(const NSIndexPath& path, const RCell& cell) {
    SC_ASSERT_MAIN_THREAD();
    // Written whenever the row is built, so the latest path replaces an older one.
    indexPathForCellView_[&cell] = path;
}

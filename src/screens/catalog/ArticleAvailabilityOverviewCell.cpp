/*
 * Shows one total stock figure for the bound aggregate and opens a popover that lists the
 * warehouses. Binding through setAggObject moves the stock subscription, tries the login
 * subscription and posts the article to the popover's list. Stock updates and logins both go
 * through updateContentView, which posts showStock; that reads the record afresh from the
 * aggregate bound at that moment. A shared_ptr has to own the box before it is bound, since its
 * listeners and posts are made from weak_from_this.
 */
#include "screens/catalog/ArticleAvailabilityOverviewCell.h"
#include <cmath>
#include "foundation/ZDRLocalization.h"
#include "model/AggregateArticle.h"
#include "model/ModelServices.h"
#include "model/RStock.h"
#include "platform/MainLoop.h"
#include "platform/RunLoop.h"
#include "platform/ThreadChecker.h"
#include "platform/ui/UINavigationController.h"
#include "screens/catalog/ArticleAvailabilityViewControllerIPad.h"
#include "screens/common/ArticleDetailLook.h"

using namespace platform;

ArticleAvailabilityOverviewCell::ArticleAvailabilityOverviewCell(const CGRect& frame) : AsyncViewCell(frame) {
    setShowAccessoryView(false);
    auto font = detaillook::fontOr(detaillook::kCatalog, "articleDetailFontBold",
                                   UIFont::boldSystemFontOfSize(UIFont::kLabelFontSize));
    warehouseLabel_ = std::make_shared<UILabel>();
    // The label names the figure beside it (the total of all warehouses), as the phone's availability row does:
    // "always available" beside a total of 0 told the user the opposite of the figure.
    warehouseLabel_->setText(ZDRLocalizedString("availability"));
    warehouseLabel_->setTextAlignment(NSTextAlignment::Left);
    warehouseLabel_->setTextColor(UIColor::blackColor());
    stockLabel_ = std::make_shared<UILabel>();
    stockLabel_->setTextAlignment(NSTextAlignment::Right);
    for (const auto& label : {warehouseLabel_, stockLabel_}) {
        label->setFont(font);
        label->setBackgroundColor(UIColor::clearColor());
        label->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleRightMargin);
        addSubview(label);
    }
    // One list controller is kept as long as the box, so the popover and later bindings share it.
    // No listener is registered here, because weak_from_this is still empty inside a constructor.
    articleAvailabilityViewController_ = std::make_shared<ArticleAvailabilityViewControllerIPad>();
    auto navigation = UINavigationController::withRoot(articleAvailabilityViewController_);
    navigation->setNavigationBarHidden(true, false);
    popover_ = std::make_shared<UIPopoverController>(navigation);
    if (detaillook::flag(detaillook::kShop, "useCustomPopoverBackground"))
        popover_->setPopoverBackgroundViewClass("CustomPopoverBackgroundView");
}

ArticleAvailabilityOverviewCell::~ArticleAvailabilityOverviewCell() {
    MutexLock<Mutex> hold(listeningLock_);
    stockListening_.reset();
}

// Registers once: a subscription already held ends the call early. Without store services or a
// user nothing is kept, so the next setAggObject tries again. A binding off the main thread skips
// this step, as loginListening_ has no lock.
void ArticleAvailabilityOverviewCell::observeLoginState() {
    if (loginListening_ || !threadcheck::isMainThread()) return;
    auto services = store_.lock();
    auto user = services ? services->rUser() : nullptr;
    if (!user) return;
    loginListening_ = user->addUserLoginStateListener(
        std::dynamic_pointer_cast<UserLoginStateListener>(weak_from_this().lock()));
}

void ArticleAvailabilityOverviewCell::setAggObject(std::shared_ptr<AggregateObject> object) {
    auto self = std::dynamic_pointer_cast<StockListener>(weak_from_this().lock());
    {
        // The lock covers dropping and adding together, so bindings on two threads cannot
        // interleave these steps. A null object just ends the listening.
        MutexLock<Mutex> hold(listeningLock_);
        stockListening_.reset();
        if (object && self) stockListening_ = object->addStockListener(self);
    }
    AsyncViewCell::setAggObject(object);
    observeLoginState();
    // The list belongs to the main thread: it takes the article there.
    std::weak_ptr<Object> weak = weak_from_this();
    // An aggregate that is not an article casts to null, which leaves the list without an article.
    MainLoop::post(weak, [article = std::dynamic_pointer_cast<AggregateArticle>(object)](Object& target) {
        auto& box = static_cast<ArticleAvailabilityOverviewCell&>(target);
        box.articleAvailabilityViewController_->setArticle(article);
    });
}

// Both markers are tested first, because they are values of the same 16-bit number and would
// otherwise be printed as quantities. A plain total of 12 gives "12" with deliveryColor_0, a total
// of 0 gives "0" with deliveryColor_3.
ArticleAvailabilityOverviewCell::StockFigure ArticleAvailabilityOverviewCell::stockFigure(const RStock& stock) {
    int16_t v = stock.stockForAllWarehouses();
    if (v == RStock::kUnlimited) return {ZDRLocalizedString("yes"), "deliveryColor_0"};
    if (v == RStock::kNoValue) return {ZDRLocalizedString("article_unavailable"), "deliveryColor_3"};
    return {std::to_string(v), v != 0 ? "deliveryColor_0" : "deliveryColor_3"};
}

void ArticleAvailabilityOverviewCell::updateContentView(UIView& contentView) {
    AsyncViewCell::updateContentView(contentView);
    // Never waits for the main thread: from elsewhere the update runs there on a later turn.
    std::weak_ptr<Object> weak = weak_from_this();
    if (weak.expired()) return;  // still being made: the first binding shows the stock
    MainLoop::post(weak, [](Object& target) { static_cast<ArticleAvailabilityOverviewCell&>(target).showStock(); });
}

void ArticleAvailabilityOverviewCell::showStock() {
    SC_ASSERT_MAIN_THREAD();
    auto article = std::dynamic_pointer_cast<AggregateArticle>(aggObject());
    auto stock = article ? article->stock() : nullptr;
    // Without a record the label is left as it is; updatedStock leads back here when one arrives.
    if (!stock) return;
    StockFigure figure = stockFigure(*stock);
    // stockFigure returns one of two keys, so dark green backs up deliveryColor_0 and red backs up
    // deliveryColor_3 where the shop sets no colour.
    auto fallback = figure.colorKey == "deliveryColor_0" ? UIColor::colorWithRed(0, 0.5, 0) : UIColor::redColor();
    stockLabel_->setTextColor(detaillook::colorOr(detaillook::kShop, figure.colorKey.c_str(), fallback));
    stockLabel_->setText(figure.text);
    stockLabel_->setNeedsDisplay();
}

void ArticleAvailabilityOverviewCell::viewTapped() {
    if (!isUserInteractionEnabled()) return;
    CGRect b = bounds();
    popover_->presentPopoverFromRect(CGRectMake(0, 0, b.size.width, b.size.height),
                                     std::static_pointer_cast<UIView>(weak_from_this().lock()),
                                     UIPopoverArrowDirectionAny, true);
}

void ArticleAvailabilityOverviewCell::layoutSubviews() {
    AsyncViewCell::layoutSubviews();
    CGRect b = bounds();
    // A margin of 10 stays at each side and the labels halve the rest: at 320 wide each gets 150,
    // starting at 10 and 160. CGRectIntegral widens to whole points, so at 325 the frames run from
    // 10 to 163 and from 162 to 315, sharing one point.
    double w = (b.size.width - 20) / 2;
    warehouseLabel_->setFrame(CGRectIntegral(CGRectMake(10, 0, w, b.size.height)));
    stockLabel_->setFrame(CGRectIntegral(CGRectMake(b.size.width - w - 10, 0, w, b.size.height)));
}

void ArticleAvailabilityOverviewCell::updatedStock(const RecordPtr<RStock>&, AggregateObject&) {
    updateContentView(*contentView());
}

// A logout triggers no update here; only a login reads the figure again.
void ArticleAvailabilityOverviewCell::userLoginStateChanged(bool loggedIn) {
    if (loggedIn) updateContentView(*contentView());
}

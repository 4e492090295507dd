/*
 * Grid tiles that show an aggregate's icon and open the aggregate when tapped. AsyncGridView holds
 * the shared part: the look read from the configuration, the icon request, the decoding and the
 * move to the main thread. Each subclass accepts one kind of aggregate and follows the same order:
 * keep the object, subscribe, then request the icon. The order matters because updatedIcon
 * compares the sender with aggregateObject(), and because subscribing clears the last picture. An
 * icon, whether at hand or delivered later, goes through showIcon and setImage into the image
 * view.
 */
#include "screens/catalog/AsyncGridView.h"
#include <cmath>
#include "config/ZDRShopConfig.h"
#include "model/AggregateArticle.h"
#include "model/AggregateDepartment.h"
#include "model/AggregateTeaser.h"
#include "model/RArticle.h"
#include "model/RImage.h"
#include "platform/Exception.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/RunLoop.h"
#include "platform/ThreadChecker.h"
#include "platform/ui/CALayer.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/URLNavigator.h"
#include "shell/ShopNavigator.h"
#include "toolkit/ContainerView.h"
#include "toolkit/ListShopConfig.h"
#include "toolkit/services/NavigationServices.h"
#include "toolkit/services/ServicesOf.h"

using platform::CGRect;
using platform::Value;

namespace {

// For instance, the prefix "Foo" and the suffix "MarginTop" make the key "FooViewMarginTop".
std::string gridKey(const std::string& prefix, const char* suffix) { return prefix + "View" + suffix; }

// Opens the object on the navigator of the screen the grid shows in; a grid outside every screen opens nothing.
void openObject(const platform::UIView& grid, const std::shared_ptr<platform::Object>& object,
                const platform::NavigatorQuery& query) {
    auto navigation = servicesNear(grid).navigation();
    if (navigation) ShopNavigator::navigateWithNavigator(navigation->navigator(), object, query, true);
}

}  // namespace

// ---- AsyncGridView

AsyncGridView::AsyncGridView(const CGRect& frame) : UIControl(frame) {
    setAutoresizesSubviews(true);
    // Clipping to the layer makes the rounded corners set in setUpAsTile cut the picture as well.
    layer()->setMasksToBounds(true);
}

AsyncGridView::~AsyncGridView() = default;

// Run by the subclass constructors and not by AsyncGridView's own. A tile that has not been
// through it has no image view, hence the tests of imageView_ elsewhere.
void AsyncGridView::setUpAsTile() {
    setOpaque(configuredOpaque());
    layer()->setCornerRadius(cornerRadius());
    layer()->setBorderWidth(borderWidth());
    // Without a configured colour the layer keeps the border colour it has.
    if (auto color = borderColor()) layer()->setBorderColor(color);
    applyConfiguredBackgroundColor();
    imageView_ = std::make_shared<platform::UIImageView>(frame());
    imageView_->setContentMode(platform::UIViewContentMode::ScaleAspectFit);
    addSubview(imageView_);
    // The control is its own target, so the sender is this tile and the cast holds; openURL then
    // picks the subclass's way of opening.
    addTarget(this, [](platform::UIControl& sender, const platform::UIEvent*) {
        static_cast<AsyncGridView&>(sender).openURL();
    }, platform::UIControlEventTouchUpInside);
}

ZDRIdentPtr AsyncGridView::ident() const {
    SC_ASSERT_MAIN_THREAD();
    auto object = aggregateObject();
    return object ? object->ident() : nullptr;
}

// Turns the configured size in points into whole pixels as text: a width of 150 on a screen of
// scale 2 gives "300". The fraction is cut off, not rounded, so 50.3 at scale 2 gives "100". A
// missing side throws, and requestIcon catches that.
ZDRIdentArgs AsyncGridView::largeIconArgs() {
    bool hasWidth = false, hasHeight = false;
    float width = ListShopConfig::getFloat(config::kScopeShop, "gridIconArgWidth", &hasWidth);
    if (!hasWidth) throw platform::Exception("Configuration exception", "No iconArgWidth configured.");
    float height = ListShopConfig::getFloat(config::kScopeShop, "gridIconArgHeight", &hasHeight);
    if (!hasHeight) throw platform::Exception("Configuration exception", "No iconArgHeight configured.");
    double scale = platform::UIScreen::mainScreen()->scale();
    return {{"x", std::to_string(int(double(width) * scale))}, {"y", std::to_string(int(double(height) * scale))}};
}

// The found flag tells a configured 0 from a missing entry; only the missing one takes the
// fallback.
double AsyncGridView::appearanceFloat(const char* suffix, double fallback) const {
    bool found = false;
    double value = ListShopConfig::getFloat(config::kScopeCatalog, gridKey(appearancePrefix(), suffix), &found);
    return found ? value : fallback;
}

bool AsyncGridView::configuredOpaque() const {
    SC_ASSERT_MAIN_THREAD();
    bool found = false;
    bool value = ListShopConfig::getBoolean(config::kScopeCatalog, gridKey(appearancePrefix(), "Opaque"), &found);
    // A tile is opaque unless the configuration says otherwise.
    return found ? value : true;
}

void AsyncGridView::applyConfiguredBackgroundColor() {
    SC_ASSERT_MAIN_THREAD();
    bool found = false;
    auto color = ListShopConfig::getColor(config::kScopeCatalog, gridKey(appearancePrefix(), "BackgroundColor"), &found);
    // Without an entry the present background colour stays untouched.
    if (found && color) setBackgroundColor(color);
}

double AsyncGridView::cornerRadius() const { return appearanceFloat("CornerRadius", 0); }
double AsyncGridView::borderWidth() const { return appearanceFloat("BorderWidth", 0); }

platform::UIColorPtr AsyncGridView::borderColor() const {
    SC_ASSERT_MAIN_THREAD();
    bool found = false;
    auto color = ListShopConfig::getColor(config::kScopeCatalog, gridKey(appearancePrefix(), "BorderColor"), &found);
    return found ? color : nullptr;
}

platform::UIViewContentMode AsyncGridView::configuredContentMode() const {
    SC_ASSERT_MAIN_THREAD();
    auto config = ListShopConfig::get();
    bool found = false;
    // Without a configuration object found stays false, so the default applies just as for a
    // missing entry.
    int32_t mode = config ? config->getInteger(config::kScopeCatalog, gridKey(appearancePrefix(), "ContentMode"), &found) : 0;
    return static_cast<platform::UIViewContentMode>(found ? mode : 1);
}

platform::UIEdgeInsets AsyncGridView::imageInsets() const {
    SC_ASSERT_MAIN_THREAD();
    // The order is top, left, bottom, right, as in UIKit's edge insets.
    return {appearanceFloat("MarginTop", 0), appearanceFloat("MarginLeft", 0), appearanceFloat("MarginBottom", 0),
            appearanceFloat("MarginRight", 0)};
}

// Moves the tile over to another aggregate, or to none. The old handles end first, so the last
// aggregate cannot put its picture back after the view is cleared. It uses shared_from_this and so
// cannot be called from a constructor.
void AsyncGridView::subscribe(const std::shared_ptr<AggregateObject>& aggregate) {
    listening_.reset();
    // Another aggregate: the last one's picture (and its decode, when no one else waits for it) go.
    iconSlot_.clear();
    if (imageView_) imageView_->setImage(nullptr);
    if (!aggregate) return;
    std::vector<platform::Subscription> parts;
    auto self = std::dynamic_pointer_cast<AsyncGridView>(shared_from_this());
    parts.push_back(aggregate->addIconListener(std::static_pointer_cast<IconListener>(self)));
    // Lets a subclass add listeners of its own kind to the same list, so that they end together
    // with the icon listener.
    subscribeMore(aggregate, parts);
    auto shared = std::make_shared<std::vector<platform::Subscription>>(std::move(parts));
    // One handle stands for the whole list: ending it empties the vector, which drops each
    // subscription in it.
    listening_ = platform::Subscription([shared] { shared->clear(); });
}

// Asks for the icon at the configured size and shows it if it is there already; otherwise it comes
// later through updatedIcon. Departments and teasers are asked with the pixel size, an article
// without one. For an aggregate of no listed kind nothing is requested here, though the decode
// size is still set.
void AsyncGridView::requestIcon(const std::shared_ptr<AggregateObject>& aggregate) {
    ZDRIdentArgs args;
    try {
        args = largeIconArgs();
    } catch (const platform::Exception& e) {
        // A shop without the icon size: the tiles stay without pictures rather than the application ending.
        SC_LOG_ERR(e.name() + ": " + e.reason());
        return;
    }
    const double scale = platform::UIScreen::mainScreen()->scale();
    // The pixel texts are turned back into points, so the decode size matches what was asked for:
    // "300" at scale 2 is 150 points, and a size cut to "100" is 50 rather than the configured
    // 50.3.
    iconPoints_ = platform::CGSizeMake(std::stod(args["x"]) / scale, std::stod(args["y"]) / scale);
    RecordPtr<RImage> icon;
    if (auto department = std::dynamic_pointer_cast<AggregateDepartment>(aggregate)) icon = department->iconWithArgs(args);
    else if (auto teaser = std::dynamic_pointer_cast<AggregateTeaser>(aggregate)) icon = teaser->iconWithArgs(args);
    else if (auto article = std::dynamic_pointer_cast<AggregateArticle>(aggregate)) icon = article->icon();
    if (icon) showIcon(icon);
}

// May be called from any thread; off the main thread it posts itself there and returns, so
// iconPoints_ and iconSlot_ are used here on the main thread only.
void AsyncGridView::showIcon(const RecordPtr<RImage>& icon) {
    if (!platform::threadcheck::isMainThread()) {
        platform::MainLoop::post(weak_from_this(), [icon](platform::Object& self) {
            static_cast<AsyncGridView&>(self).showIcon(icon);
        });
        return;
    }
    // Without the configured icon size, the picture is decoded at the grid's cell size (100 points unset).
    auto points = iconPoints_;
    if (points.width <= 0 || points.height <= 0) {
        auto cell = ContainerCellMetrics::configured();
        points = cell.width > 0 && cell.height > 0 ? platform::CGSizeMake(cell.width, cell.height) : platform::CGSizeMake(100, 100);
    }
    // The callback holds the tile weakly, so a decode under way does not keep a discarded tile
    // alive.
    std::weak_ptr<platform::Object> weak = weak_from_this();
    auto picture = iconSlot_.picture(icon, points, [weak, icon] {
        if (auto self = weak.lock()) static_cast<AsyncGridView&>(*self).showIcon(icon);
    });
    // With no picture ready the view is left as it is, and the callback runs showIcon again with
    // the same record.
    if (picture) setImage(picture);
}

// Like showIcon it moves itself to the main thread first, as views may only be changed there.
void AsyncGridView::setImage(const platform::UIImagePtr& image) {
    if (!platform::threadcheck::isMainThread()) {
        platform::MainLoop::post(weak_from_this(), [image](platform::Object& self) {
            static_cast<AsyncGridView&>(self).setImage(image);
        });
        return;
    }
    if (imageView_) imageView_->setImage(image);
}

void AsyncGridView::updatedIcon(const RecordPtr<RImage>& icon, AggregateObject& aggregate) {
    // A late icon of an earlier aggregate is dropped, and a null icon does not wipe the picture
    // shown.
    if (&aggregate != aggregateObject().get() || !icon) return;
    showIcon(icon);
}

void AsyncGridView::layoutSubviews() {
    UIControl::layoutSubviews();
    double width = bounds().size.width;
    // The picture's area is a square as wide as the tile, at its top: a tile of 120 by 160 gives
    // it 120 by 120 and leaves 40 points below. This replaces the frame given in setUpAsTile.
    if (imageView_) imageView_->setFrame(platform::CGRectMake(0, 0, width, width));
}

// ---- DepartmentGridView

DepartmentGridView::DepartmentGridView(const CGRect& frame) : AsyncGridView(frame) { setUpAsTile(); }

// An object of another kind, or null, is ignored and the tile keeps what it shows. A department
// whose record is already there is named at once; otherwise updatedDepartment brings the record.
void DepartmentGridView::setAggregateObject(const std::shared_ptr<AggregateObject>& object) {
    auto department = std::dynamic_pointer_cast<AggregateDepartment>(object);
    if (!department) return;
    department_ = department;
    subscribe(department);
    requestIcon(department);
    if (auto record = department->department()) setDepartment(record);
}

std::shared_ptr<AggregateObject> DepartmentGridView::aggregateObject() const { return department_; }

// Called by subscribe while it gathers the handles; the department listener is what later delivers
// the record that openURL needs.
void DepartmentGridView::subscribeMore(const std::shared_ptr<AggregateObject>& aggregate,
                                       std::vector<platform::Subscription>& into) {
    auto department = std::dynamic_pointer_cast<AggregateDepartment>(aggregate);
    if (!department) return;
    auto self = std::dynamic_pointer_cast<DepartmentGridView>(shared_from_this());
    into.push_back(department->addDepartmentListener(std::static_pointer_cast<DepartmentListener>(self)));
}

void DepartmentGridView::setDepartment(const RecordPtr<RDepartment>& record) {
    if (!platform::threadcheck::isMainThread()) {
        platform::MainLoop::post(weak_from_this(), [record](platform::Object& self) {
            static_cast<DepartmentGridView&>(self).setDepartment(record);
        });
        return;
    }
    // Written on the main thread only, because openURL reads it there when the tile is tapped.
    record_ = record;
    // The tile is a control: its department's name tells what it opens.
    setAccessibilityLabel(record ? record->name() : std::string());
}

void DepartmentGridView::updatedDepartment(const RecordPtr<RDepartment>& department, AggregateObject& aggregate) {
    if (&aggregate != department_.get()) return;
    setDepartment(department);
}

void DepartmentGridView::openURL() {
    // The record is needed as well as the department, since its children decide the style below. A
    // tap before it has arrived does nothing.
    if (!department_ || !record_) return;
    platform::NavigatorQuery query{{"department", Value(std::shared_ptr<platform::Object>(department_))}};
    // Only a department without children gets the style entry, and only with "showCase" on; one
    // with children opens with the plain query.
    if (ListShopConfig::getBoolean(config::kScopeCatalog, "showCase") && record_->childrenIds().empty())
        query["departmentStyle"] = Value(2);
    openObject(*this, department_, query);
}

// ---- ArticleGridView, TeaserGridView, ConfiguratorGridView
// Set up like the department tile (picture, look, tap), so that an article, teaser or configurator in the
// root's children shows its icon and opens.

ArticleGridView::ArticleGridView(const CGRect& frame) : AsyncGridView(frame) { setUpAsTile(); }

void ArticleGridView::setAggregateObject(const std::shared_ptr<AggregateObject>& object) {
    auto article = std::dynamic_pointer_cast<AggregateArticle>(object);
    if (!article) return;
    article_ = article;
    subscribe(article);
    requestIcon(article);
    // The label is set only when the record is already at hand.
    if (auto record = article->article()) setAccessibilityLabel(record->name());
}

std::shared_ptr<AggregateObject> ArticleGridView::aggregateObject() const { return article_; }

void ArticleGridView::openURL() {
    if (!article_) return;
    platform::NavigatorQuery query{{"article", Value(std::shared_ptr<platform::Object>(article_))}, {"useFormSheet", Value(false)}};
    // Unlike for a department, "showCase" alone decides here, as an article has no children to
    // test.
    if (ListShopConfig::getBoolean(config::kScopeCatalog, "showCase")) query["departmentStyle"] = Value(2);
    openObject(*this, article_, query);
}

TeaserGridView::TeaserGridView(const CGRect& frame) : AsyncGridView(frame) { setUpAsTile(); }

// As with the other tiles, an object that is not a teaser leaves the present one in place.
void TeaserGridView::setAggregateObject(const std::shared_ptr<AggregateObject>& object) {
    auto teaser = std::dynamic_pointer_cast<AggregateTeaser>(object);
    if (!teaser) return;
    teaser_ = teaser;
    subscribe(teaser);
    requestIcon(teaser);
}

std::shared_ptr<AggregateObject> TeaserGridView::aggregateObject() const { return teaser_; }

void TeaserGridView::openURL() {
    // The teaser goes along as the object itself, so the query stays empty.
    if (teaser_) openObject(*this, teaser_, {});
}

ConfiguratorGridView::ConfiguratorGridView(const CGRect& frame) : AsyncGridView(frame) { setUpAsTile(); }

void ConfiguratorGridView::setAggregateObject(const std::shared_ptr<AggregateObject>& object) {
    auto configurator = std::dynamic_pointer_cast<AggregateConfigurator>(object);
    if (!configurator) return;
    configurator_ = configurator;
    subscribe(configurator);
    // requestIcon has no branch of its own for a configurator. The call still sets the size at
    // which showIcon decodes an icon that the listener delivers.
    requestIcon(configurator);
}

std::shared_ptr<AggregateObject> ConfiguratorGridView::aggregateObject() const { return configurator_; }

void ConfiguratorGridView::openURL() {
    if (configurator_) openObject(*this, configurator_, {});
}

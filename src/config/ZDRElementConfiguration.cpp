/*
 * Turns the parsed description of a table cell into the element configurations that views are
 * built from, and gives those configurations their defaults. convertCellConfiguration() goes
 * through the elements: makeElement() chooses the class and fills its special fields, then the
 * loop sets the fields all elements share and adds the conditions from makeCondition(). The
 * conversion is handed to ZDRShopConfig by installElementConfigurationConverter(). Values left out
 * of the description are replaced here, so defaults set by a constructor often do not survive a
 * conversion.
 */
#include "config/ZDRElementConfiguration.h"
#include <atomic>
#include "config/ConfigLook.h"
#include "config/ShopConfigurationBinding.h"
#include "config/ZDRElementCondition.h"
#include "config/ZDRShopConfig.h"
#include "platform/ui/UIView.h"

namespace config {

namespace {

// The counter is raised before use, so the first ident is 1. Being atomic, it gives configurations
// made at the same time on different threads different numbers.
std::shared_ptr<const ZDRIdent32> nextIdent() {
    static std::atomic<uint32_t> counter{0};
    return ZDRIdent32::make(++counter);
}

std::string bare(const char* className) { return className; }

}  // namespace

ZDRElementConfiguration::ZDRElementConfiguration() : ZDRElementConfiguration(bare("ZDRElementConfiguration")) {}

// Every configuration gets a fresh ident here, whatever its class, as the constructors of the
// derived classes shown all lead to this one.
ZDRElementConfiguration::ZDRElementConfiguration(std::string name)
    : color_(platform::UIColor::blackColor()),
      selectedColor_(platform::UIColor::blackColor()),
      backgroundColor_(platform::UIColor::clearColor()),
      name_(std::move(name)),
      ident_(nextIdent()) {}

// Answers for the element's own key path and for those of its conditions, since a change in either
// can alter what is shown. Whole strings are compared: with "price" on the element and "stock" on
// a condition, both match, but "stock.count" does not.
bool ZDRElementConfiguration::isValidKeyPath(const std::string& keyPath) const {
    if (keyPath_ && *keyPath_ == keyPath) return true;
    for (auto& condition : conditions_)
        if (condition && condition->keyPath() && *condition->keyPath() == keyPath) return true;
    return false;
}

// Absent optional fields answer with an empty value rather than an empty text. Keys not listed go
// to the base class.
platform::Value ZDRElementConfiguration::valueForKey(std::string_view key) const {
    if (key == "name") return name_;
    if (key == "keyPath") return keyPath_ ? platform::Value(*keyPath_) : platform::Value();
    if (key == "format") return format_ ? platform::Value(*format_) : platform::Value();
    if (key == "ZDRrendered") return rendered_;
    if (key == "autoresizing") return autoresizing_;
    if (key == "object") return object_;
    return Object::valueForKey(key);
}

ZDRElementConfigurationImage::ZDRElementConfigurationImage()
    : ZDRElementConfiguration(bare("ZDRElementConfigurationImage")) {
    setRect(platform::CGRectMake(0, 0, 50, 50));
}

ZDRElementConfigurationLabel::ZDRElementConfigurationLabel()
    : ZDRElementConfigurationLabel(bare("ZDRElementConfigurationLabel")) {}

// The name is passed in so that the banner, price and badge classes share the default font and
// still carry names of their own.
ZDRElementConfigurationLabel::ZDRElementConfigurationLabel(std::string name)
    : ZDRElementConfiguration(std::move(name)),
      font_(platform::UIFont::systemFontOfSize(platform::UIFont::kSystemFontSize)) {}

ZDRElementConfigurationRebateBanner::ZDRElementConfigurationRebateBanner()
    : ZDRElementConfigurationLabel(bare("ZDRElementConfigurationRebateBanner")) {}

ZDRElementConfigurationPrice::ZDRElementConfigurationPrice()
    : ZDRElementConfigurationLabel(bare("ZDRElementConfigurationPrice")) {}

ZDRElementConfigurationBadge::ZDRElementConfigurationBadge()
    : ZDRElementConfigurationLabel(bare("ZDRElementConfigurationBadge")) {}

ZDRElementConfigurationButton::ZDRElementConfigurationButton()
    : ZDRElementConfiguration(bare("ZDRElementConfigurationButton")) {}

ZDRElementConfigurationScroller::ZDRElementConfigurationScroller()
    : ZDRElementConfigurationButton(bare("ZDRElementConfigurationScroller")) {}

ZDRElementConfigurationFlags::ZDRElementConfigurationFlags()
    : ZDRElementConfiguration(bare("ZDRElementConfigurationFlags")) {
    setRect(platform::CGRectMake(0, 0, 50, 50));
}

// Tests against the rectangle stored by the last render(), not the current rect(), so after
// setRect() the old area counts until render() runs again.
bool ZDRElementConfigurationScroller::actionForPoint(platform::CGPoint point) const {
    return platform::CGRectContainsPoint(renderedRect_, point);
}

// The argument is ignored: the stored rectangle is the configuration's own.
void ZDRElementConfigurationScroller::render(const platform::CGRect&) { renderedRect_ = rect(); }

void ZDRElementConfigurationScroller::updateView(platform::UIView&) {
    if (needsRender()) render(rect());
}

// ---- conversion of a cell configuration ----

namespace {

platform::UIColorPtr convertColor(const std::shared_ptr<ZDRShopConfiguration_configuredColor>& color) {
    // A missing colour converts like one whose numbers are all absent: opaque black.
    if (!color) return uiColor(Color{0, 0, 0, 1});
    return uiColor(ZDRShopConfig::colorFromConfiguredColor(*color));
}

template <class T>
bool flag(const std::optional<T>& value) {
    // An absent flag reads as false, the same as one that is present and false.
    return value && value->boolValue();
}

void takeLabelFields(ZDRElementConfigurationLabel& label, const ZDRShopConfiguration_configuredLabel& element) {
    // A missing font passes null on and so replaces the system font set by the constructor.
    label.setFont(element.font() ? uiFont(ZDRShopConfig::fontFromConfiguredFont(*element.font())) : nullptr);
    // The binding numbers an enumeration's texts from 1 (0: absent); the element's values start at 0.
    auto code = [](int32_t c) { return c > 0 ? c - 1 : 0; };
    // A code of 3 becomes 2 and 1 becomes 0; an absent 0 also becomes 0, so leaving the field out
    // means the same as naming the first text.
    label.setLineBreakMode(code(element.lineBreakMode()));
    label.setAlignment(code(element.alignment()));
    label.setVerticalAlignment(code(element.verticalAlignment()));
}

// dynamic_cast also accepts derived classes, so the order matters: banner, price and badge extend
// the label and must be tried before it, or they would come out as plain labels without their own
// fields. Only fields special to a class are set here; the caller sets the shared ones.
std::shared_ptr<ZDRElementConfiguration> makeElement(const ZDRShopConfiguration_configuredElement& element) {
    if (auto e = dynamic_cast<const ZDRShopConfiguration_configuredRebateBanner*>(&element)) {
        auto made = std::make_shared<ZDRElementConfigurationRebateBanner>();
        // Numbers that finiteCellNumber() does not deliver become 0, so the geometry computed from
        // them later starts from a defined value.
        made->setPositionX(ZDRShopConfig::finiteCellNumber(e->positionX()).value_or(0));
        made->setDegree(ZDRShopConfig::finiteCellNumber(e->degree()).value_or(0));
        takeLabelFields(*made, *e);
        return made;
    }
    if (auto e = dynamic_cast<const ZDRShopConfiguration_configuredPrice*>(&element)) {
        auto made = std::make_shared<ZDRElementConfigurationPrice>(std::string());
        takeLabelFields(*made, *e);
        return made;
    }
    if (auto e = dynamic_cast<const ZDRShopConfiguration_configuredBadge*>(&element)) {
        auto made = std::make_shared<ZDRElementConfigurationBadge>(std::string());
        made->setInsetColor(convertColor(e->insetColor()));
        made->setFrameColor(convertColor(e->frameColor()));
        made->setShowFrame(flag(e->showFrame()));
        made->setShining(flag(e->shining()));
        made->setCornerRoundness(ZDRShopConfig::finiteCellNumber(e->cornerRoundness()).value_or(0));
        made->setScaleFactor(ZDRShopConfig::finiteCellNumber(e->scaleFactor()).value_or(0));
        takeLabelFields(*made, *e);
        return made;
    }
    if (auto e = dynamic_cast<const ZDRShopConfiguration_configuredLabel*>(&element)) {
        auto made = std::make_shared<ZDRElementConfigurationLabel>();
        takeLabelFields(*made, *e);
        return made;
    }
    if (auto e = dynamic_cast<const ZDRShopConfiguration_configuredImage*>(&element)) {
        auto made = std::make_shared<ZDRElementConfigurationImage>();
        made->setLeftCapWidth(e->leftCapWidth().value_or(0));
        made->setTopCapHeight(e->topCapHeight().value_or(0));
        return made;
    }
    if (dynamic_cast<const ZDRShopConfiguration_configuredFlags*>(&element))
        return std::make_shared<ZDRElementConfigurationFlags>();
    if (auto e = dynamic_cast<const ZDRShopConfiguration_configuredScroller*>(&element)) {
        auto made = std::make_shared<ZDRElementConfigurationScroller>();
        made->setZoomable(flag(e->zoomable()));
        return made;
    }
    if (auto e = dynamic_cast<const ZDRShopConfiguration_configuredButton*>(&element)) {
        auto made = std::make_shared<ZDRElementConfigurationButton>();
        made->setSelector(e->selector());
        made->setLeftCapWidth(e->leftCapWidth().value_or(0));
        made->setTopCapHeight(e->topCapHeight().value_or(0));
        made->setAddQuantityKeyPath(e->addQuantityKeyPath());
        return made;
    }
    // An element of no class above still gets a configuration, with rectangle, colours and
    // conditions, but ZDRConfiguredViewFactory makes no view for it.
    return std::make_shared<ZDRElementConfiguration>();
}

std::shared_ptr<ZDRElementCondition> makeCondition(const ZDRShopConfiguration_conditionElement& condition) {
    std::shared_ptr<ZDRElementCondition> made;
    if (auto c = dynamic_cast<const ZDRShopConfiguration_conditionInteger*>(&condition)) {
        auto integer = std::make_shared<ZDRElementConditionInteger>();
        // An absent number compares as 0.
        integer->setValue(c->value().value_or(0));
        integer->setCondition(c->operator_().value_or(""));
        made = integer;
    } else {
        made = std::make_shared<ZDRElementCondition>();
    }
    // Set on the finished condition whatever its class, so a new kind of condition needs only its
    // own branch above.
    made->setUseAppDelegate(flag(condition.useAppDelegate()));
    made->setKeyPath(condition.keyPath());
    return made;
}

}  // namespace

CellConfiguration convertCellConfiguration(const ZDRShopConfiguration_cellConfiguration& cell) {
    CellConfiguration elements;
    for (auto& element : cell.configuredElement()) {
        // Null entries are dropped, so positions in the result can differ from those in the cell's
        // list.
        if (!element) continue;
        auto made = makeElement(*element);
        auto r = element->rect() ? ZDRShopConfig::rectFromConfiguredRect(*element->rect()) : ZDRShopConfigRect{};
        // Replaces the rectangle the constructor chose, including the 50 by 50 of images and
        // flags, even when the description has none.
        made->setRect(platform::CGRectMake(r.x, r.y, r.width, r.height));
        // A missing text colour ends up opaque black through convertColor(), as does a missing
        // selected colour.
        made->setColor(convertColor(element->color()));
        made->setSelectedColor(convertColor(element->selectedColor()));
        // A background the configuration leaves out is clear: black would cover the cell behind the element.
        made->setBackgroundColor(element->backgroundColor() ? convertColor(element->backgroundColor())
                                                            : platform::UIColor::clearColor());
        if (auto& i = element->insets())
            made->setInsets(platform::UIEdgeInsets{ZDRShopConfig::finiteCellNumber(i->top()).value_or(0),
                                                   ZDRShopConfig::finiteCellNumber(i->left()).value_or(0),
                                                   ZDRShopConfig::finiteCellNumber(i->bottom()).value_or(0),
                                                   ZDRShopConfig::finiteCellNumber(i->right()).value_or(0)});
        else
            made->setInsets(platform::UIEdgeInsets{0, 0, 0, 0});
        // One bit for each flexible part, in the layout of UIKit's autoresizing mask: left margin,
        // width, right margin, top margin, height, bottom margin. Flexible width and height
        // together give 2 + 16 = 18; with no flag set the mask is 0 and the view keeps its place
        // and size.
        uint32_t mask = 0;
        if (flag(element->flexibleLeft())) mask |= 1;
        if (flag(element->flexibleWidth())) mask |= 2;
        if (flag(element->flexibleRight())) mask |= 4;
        if (flag(element->flexibleTop())) mask |= 8;
        if (flag(element->flexibleHeight())) mask |= 16;
        if (flag(element->flexibleBottom())) mask |= 32;
        made->setAutoresizing(mask);
        // Decides who draws the element: applyConfiguration() hides the view when this is set, and
        // shouldDraw() refuses to draw it when it is not.
        made->setZDRrendered(flag(element->ZDRrendered()));
        made->setFormat(element->format());
        made->setKeyPath(element->keyPath());
        // The order of the description is kept, and evaluation stops at the first condition that
        // fails, so conditions placed early spare the reading of later ones.
        for (auto& condition : element->condition())
            if (condition) made->mutableConditions().push_back(makeCondition(*condition));
        elements.push_back(made);
    }
    return elements;
}

// Has to run before ZDRShopConfig is asked to convert cells by way of this converter.
void installElementConfigurationConverter() { ZDRShopConfig::setCellConfigurationConverter(convertCellConfiguration); }

}  // namespace config

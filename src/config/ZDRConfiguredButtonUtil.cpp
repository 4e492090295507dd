/*
 * Turns an item name into a navigation bar button by composing a picture for each control state.
 * button() reads the style and picks a maker, which settles the name variant and the optional
 * text. Apart from titleButton(), which shows plain text, the makers end in
 * setImagesForControlStates(): it composes the normal picture first, because that picture's width
 * decides the button's, and setStateImages() then adds the other states. File names are built in
 * imageNameForItem() alone, so the test for a picture and its drawing look for the same file. A
 * button reflects the configuration, hosts and orientation of the moment it is made.
 */
#include "config/ZDRConfiguredButtonUtil.h"
#include <algorithm>
#include "config/ConfigLook.h"
#include "config/ConfiguredBarHost.h"
#include "config/ViewHost.h"
#include "config/ZDRShopConfig.h"
#include "foundation/ZDRDevice.h"
#include "platform/ui/CGContext.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIScreen.h"

using platform::CGRectMake;
using platform::CGSize;
using platform::UIButton;
using platform::UIColor;

namespace config {

namespace {

// Matches the exact value, not single bits: a combined state such as highlighted plus selected has
// no key, and its file name then gets no suffix.
const char* navBarStateSuffixKey(unsigned state) {
    switch (state) {
    case platform::UIControlStateNormal: return "navBarIconStateNormal";
    case platform::UIControlStateHighlighted: return "navBarIconStateHighlighted";
    case platform::UIControlStateSelected: return "navBarIconStateSelected";
    case ZDRConfiguredButtonUtil::kControlStateReserved: return "navBarIconStateReserved";
    default: return nullptr;
    }
}

// A format of one "%@" applied to the name.
std::string applyNavBarFormat(const char* format, const std::string& name) {
    // Only the first "%@" is replaced: "%@_Man" with "more" gives "more_Man". A format without the
    // mark comes back unchanged, and the name is lost.
    std::string out = format;
    auto at = out.find("%@");
    return at == std::string::npos ? out : out.replace(at, 2, name);
}

// A font key that is not configured falls back to the shop's bold main font, so the texts can be
// measured and drawn without a font entry of their own.
platform::UIFontPtr navBarFontOf(const ConfigLook& look, const char* key) {
    if (auto font = look.font(kScopeShop, key)) return font;
    return look.fontOrDefault(kScopeShop, "mainViewFontBold");
}

// The width starts at 0 and the height at the bar's; the caller must set the width once it knows
// its picture or title.
std::shared_ptr<UIButton> emptyNavBarButton() {
    auto button = UIButton::buttonWithType(platform::UIButtonType::Custom);
    button->setFrame(CGRectMake(0, 0, 0, ZDRConfiguredButtonUtil::toolbarHeight()));
    return button;
}

// Looks for the bare file, without any text. imageForItem() cannot answer this, since with a text
// it returns an image even where the file is absent.
bool hasPicture(const std::string& name, unsigned controlState) {
    return platform::UIImage::imageNamed(ZDRConfiguredButtonUtil::imageNameForItem(name, controlState)) != nullptr;
}

// The item's images of the normal, highlighted and selected states on the button. A state whose picture the
// bundle lacks (its suffix configured, its file not there) is given none, so it shows the normal picture: set as
// an empty picture, or as the text alone that a basket's total would make of it, the button would vanish or lose
// its icon while pressed or while its popover is open.
void setStateImages(UIButton& button, const platform::UIImagePtr& normal, const std::string& name,
                    const std::optional<std::string>& title, const platform::UIFontPtr& font) {
    button.setImage(normal, platform::UIControlStateNormal);
    for (auto state : {platform::UIControlStateHighlighted, platform::UIControlStateSelected}) {
        // A state with no suffix configured has the same file name as the normal state, so it
        // passes this test and gets the same picture.
        if (!hasPicture(name, state)) continue;
        if (auto image = ZDRConfiguredButtonUtil::imageForItem(name, title, state, font)) button.setImage(image, state);
    }
}

// The style's variant of an item (the basket of an order being edited, "more" for the person logged in) where the
// bundle has its picture; otherwise the item itself, and the missing picture is named once: drawn without it, the
// basket would show its total alone and "more" nothing at all.
std::string variantWithPicture(const std::string& variant, const std::string& name) {
    // The plain name passes without a lookup. Only the normal state's file decides for a variant;
    // its highlighted and selected files are tested later, in setStateImages().
    if (variant == name || hasPicture(variant, platform::UIControlStateNormal)) return variant;
    ConfigLook::nameMissingImage("navBarButtonStyle",
                                 ZDRConfiguredButtonUtil::imageNameForItem(variant, platform::UIControlStateNormal));
    return name;
}

}  // namespace

double ZDRConfiguredButtonUtil::toolbarHeight() {
    auto orientation = platform::UIScreen::mainScreen()->statusBarOrientation();
    // Only a phone on its side gives 32. The value is also the limit to which the two-argument
    // setImagesForControlStates() scales a picture when it works out the width.
    return platform::UIInterfaceOrientationIsLandscape(orientation) && !ZDRDeviceHardware::isIpad() ? 32 : 44;
}

CGSize ZDRConfiguredButtonUtil::shadowOffset() {
    ConfigLook look;
    // The Y entry decides for both: with X set to 2 and no Y, the result is (0, 1) and the X is
    // not read.
    auto y = look.floatValue(kScopeShop, "navBarShadowOffsetY");
    if (!y) return {0, 1};
    return {look.floatValue(kScopeShop, "navBarShadowOffsetX").value_or(0), *y};
}

std::shared_ptr<UIButton> ZDRConfiguredButtonUtil::button(const std::string& name) {
    // Names that a style does not single out, and shops with another style or none, reach
    // defaultButton() at the end.
    auto style = ConfigLook().string(kScopeShop, "navBarButtonStyle");
    if (style == "kelmo") {
        if (name == "basket") return basketButtonWithPO(name);
        if (name == "more") return moreButtonWithGender(name);
    } else if (style == "yq" && name == "catalog_title") {
        return titleButton(name, std::nullopt);
    }
    return defaultButton(name);
}

std::shared_ptr<UIButton> ZDRConfiguredButtonUtil::defaultButton(const std::string& name) {
    return setImagesForControlStates(name, std::nullopt);
}

// The item name has no effect here. Without a title the button starts with an empty text, as it
// does when button() makes it for "catalog_title".
std::shared_ptr<UIButton> ZDRConfiguredButtonUtil::titleButton(const std::string&, const std::optional<std::string>& title) {
    ConfigLook look;
    auto button = emptyNavBarButton();
    button->titleLabel()->setLineBreakMode(platform::NSLineBreakMode::TruncateTail);
    button->setTitle(title.value_or(""), platform::UIControlStateNormal);
    button->titleLabel()->setFont(navBarFontOf(look, "navBarTitleFont"));
    auto text = look.color(kScopeShop, "navBarTextColor");
    auto highlighted = look.color(kScopeShop, "navBarHighlightedTextColor");
    auto shadow = look.color(kScopeShop, "navBarShadowColor");
    button->setTitleColor(text ? text : UIColor::blackColor(), platform::UIControlStateNormal);
    button->setTitleColor(highlighted ? highlighted : UIColor::blackColor(), platform::UIControlStateHighlighted);
    button->setTitleShadowColor(shadow ? shadow : UIColor::whiteColor(), platform::UIControlStateNormal);
    // Has to follow the title and the font, because the fitted size is measured from both.
    button->sizeToFit();
    return button;
}

std::shared_ptr<UIButton> ZDRConfiguredButtonUtil::basketButton(const std::string& name) {
    auto host = ConfiguredBarHost::current();
    // Without a host the total is an empty text, which imageForItem() treats as no text, so the
    // basket shows its icon alone.
    return setImagesForControlStates(name, host ? host->basketTotal() : std::string());
}

std::shared_ptr<UIButton> ZDRConfiguredButtonUtil::basketButtonWithPO(const std::string& name) {
    auto view = ViewHost::current();
    // Without a current view no order counts as pending, and the plain basket is used.
    bool pending = view && view->hasPendingOrder();
    return basketButton(pending ? variantWithPicture(applyNavBarFormat("%@_PendingOrder", name), name) : name);
}

std::shared_ptr<UIButton> ZDRConfiguredButtonUtil::moreButtonWithMode(const std::string& name) {
    auto host = ConfiguredBarHost::current();
    // Mode 2 alone selects the "_drive" picture; other modes, and a bar without a host, select
    // "_delivery".
    bool drive = host && host->remoteUserShopMode() == 2;
    return setImagesForControlStates(variantWithPicture(applyNavBarFormat(drive ? "%@_drive" : "%@_delivery", name), name),
                                     std::nullopt);
}

std::shared_ptr<UIButton> ZDRConfiguredButtonUtil::moreButtonWithGender(const std::string& name) {
    std::string variant = name;
    auto host = ConfiguredBarHost::current();
    if (host && host->loggedIn()) {
        // The order is fixed by the host's index: 0 is "_Woman" and 3 is "_Family", so 2 turns
        // "more" into "more_Couple". A new entry needs the bound below raised with it.
        static const char* const formats[] = {"%@_Woman", "%@_Man", "%@_Couple", "%@_Family"};
        auto index = host->personPrefixIndex();
        // An absent index, or one outside 0 to 3, keeps the plain name and never reaches the
        // array.
        if (index && *index >= 0 && *index < 4) variant = variantWithPicture(applyNavBarFormat(formats[*index], name), name);
    }
    return setImagesForControlStates(variant, std::nullopt);
}

std::shared_ptr<UIButton> ZDRConfiguredButtonUtil::setImagesForControlStates(const std::string& name,
                                                                            const std::optional<std::string>& title) {
    ConfigLook look;
    auto font = navBarFontOf(look, "navBarFont");
    auto button = emptyNavBarButton();
    auto normal = imageForItem(name, title, platform::UIControlStateNormal, font);
    // An item with neither picture nor text has no image; its size counts as 0 and the button
    // still gets the minimum width of 32.
    CGSize size = normal ? normal->size() : CGSize{0, 0};
    const double height = button->frame().size.height;
    // A picture taller than the bar is reckoned at the bar's height, so that the button is not
    // wider than the picture will look: 90 by 66 in a bar of 44 has the scale 2/3 and gives a
    // width of 60. The image itself is not resized.
    if (size.height > height) {
        const double scale = height / size.height;
        size = {size.width * scale, size.height * scale};
    }
    auto frame = button->frame();
    frame.size.width = std::max(size.width, kMinimumWidth);
    button->setFrame(frame);
    setStateImages(*button, normal, name, title, font);
    // The pressed look comes from the highlighted picture; the platform's own darkening would
    // otherwise be laid over it.
    button->setAdjustsImageWhenHighlighted(false);
    return button;
}

std::shared_ptr<UIButton> ZDRConfiguredButtonUtil::setImagesForControlStates(const std::string& name,
                                                                            const std::optional<std::string>& title,
                                                                            const platform::UIFontPtr& font) {
    auto button = emptyNavBarButton();
    auto normal = imageForItem(name, title, platform::UIControlStateNormal, font);
    auto frame = button->frame();
    // Unlike the overload without a font, this one takes the picture's full width even if it is
    // taller than the bar, and leaves the platform's highlight adjustment as it is.
    frame.size.width = std::max(normal ? normal->size().width : 0.0, kMinimumWidth);
    button->setFrame(frame);
    setStateImages(*button, normal, name, title, font);
    return button;
}

// With the format "nav_%@" and the suffix "_on", "basket" becomes "nav_basket_on.png". Without a
// format the name is used as it is, and a missing suffix adds nothing.
std::string ZDRConfiguredButtonUtil::imageNameForItem(const std::string& name, unsigned controlState) {
    ConfigLook look;
    std::string fileName = name;
    if (look.string(kScopeShop, "navBarIconFormat") && look.config())
        fileName = look.config()->getFormattedString(kScopeShop, "navBarIconFormat", {name});
    if (const char* key = navBarStateSuffixKey(controlState))
        if (auto suffix = look.string(kScopeShop, key)) fileName += *suffix;
    return fileName + ".png";
}

platform::UIImagePtr ZDRConfiguredButtonUtil::imageForItem(const std::string& name, const std::optional<std::string>& text,
                                                           unsigned controlState) {
    return imageForItem(name, text, controlState, navBarFontOf(ConfigLook(), "navBarFont"));
}

// Picture and text are both optional. The text is measured first, the canvas is sized to hold
// both, and then the picture, the shadow and the text are drawn in that order.
platform::UIImagePtr ZDRConfiguredButtonUtil::imageForItem(const std::string& name, const std::optional<std::string>& text,
                                                           unsigned controlState, const platform::UIFontPtr& font) {
    ConfigLook look;
    auto textColor = look.color(kScopeShop, "navBarTextColor");
    if (!textColor) textColor = UIColor::blackColor();
    auto shadowColor = look.color(kScopeShop, "navBarShadowColor");
    if (!shadowColor) shadowColor = UIColor::whiteColor();
    const CGSize offset = shadowOffset();
    auto image = platform::UIImage::imageNamed(imageNameForItem(name, controlState));
    const bool hasText = text.has_value() && !text->empty();
    const CGSize textSize = hasText ? platform::sizeWithFont(*text, font) : CGSize{0, 0};
    double textX = 0;
    // Centres the text in the part right of the inset, but never starts it before the inset. A
    // picture 120 wide with a text of 40 gives (120 - 40 + 36) / 2 = 58; one 60 wide with a text
    // of 50 gives 23, which is raised to 36, and the canvas grows to 86 plus the shadow's room.
    if (image && hasText) textX = std::max(kTextInset, (image->size().width - textSize.width + kTextInset) / 2);
    // A text longer than the picture leaves room for widens the canvas: cut at the picture's edge, a basket total
    // of "1.234,56" would read "1.23". A shadow to the right widens it too, by no more than a line of the text:
    // the offset is any number the file gives, and one of a billion points asked for a canvas no memory holds.
    const double shadowRoom = std::clamp(offset.width, 0.0, textSize.height);
    const CGSize canvas{image ? std::max(image->size().width, hasText ? textX + textSize.width + shadowRoom : 0.0) : textSize.width,
                        std::max(textSize.height, image ? image->size().height : 0.0)};
    // Neither picture nor text leaves nothing to draw; callers must expect a null image.
    if (canvas.width <= 0 || canvas.height <= 0) return nullptr;
    // The canvas is not opaque, so the bar shows through around the picture, and the scale 0
    // stands for the screen's own scale, which keeps the text sharp.
    platform::UIGraphicsBeginImageContextWithOptions(canvas, false, 0);
    auto* context = platform::UIGraphicsGetCurrentContext();
    if (!context) return nullptr;
    if (image)
        image->drawInRect(*context, CGRectMake(0, (canvas.height - image->size().height) / 2, image->size().width,
                                               image->size().height));
    if (hasText) {
        const auto rect = CGRectMake(textX, (canvas.height - textSize.height) / 2, textSize.width, textSize.height);
        // The shadow goes first, so that the text lies on top of it.
        context->setFillColor(shadowColor);
        context->drawText(*text, CGRectMake(rect.origin.x + offset.width, rect.origin.y + offset.height,
                                            rect.size.width, rect.size.height),
                          font, platform::NSLineBreakMode::TruncateTail, platform::NSTextAlignment::Left);
        context->setFillColor(textColor);
        context->drawText(*text, rect, font, platform::NSLineBreakMode::TruncateTail, platform::NSTextAlignment::Left);
    }
    // The image must be taken while the context is still current; ending it afterwards gives the
    // previous context back.
    auto result = platform::UIGraphicsGetImageFromCurrentImageContext();
    platform::UIGraphicsEndImageContext();
    return result;
}

}  // namespace config

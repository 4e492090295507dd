/*
 * Turns a comma-separated list of names from the shop configuration into bar items, and draws icon
 * and text together into single pictures for them. An item's index in the bar doubles as its tag,
 * and the name-to-tag map built along the way is what later calls use to find an item again, so
 * items may be replaced in place but not inserted or removed. Touches travel from button, item or
 * search field through a weak toolbar pointer to one dispatcher, which calls the delegate. A
 * separate back button sizes itself to its title and pops the navigation stack directly, without
 * that delegate.
 */
#include "config/ZDRToolbar.h"
#include <algorithm>
#include "config/ConfigLook.h"
#include "config/ViewHost.h"
#include "config/ZDRShopConfig.h"
#include "foundation/ZDRDevice.h"
#include "foundation/ZDRLocalization.h"
#include "platform/ui/CGContext.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UISearchBar.h"
#include "platform/ui/URLNavigator.h"

using platform::CGRect;
using platform::CGRectMake;
using platform::CGSize;
using platform::UIBarButtonItem;
using platform::UIBarButtonSystemItem;
using platform::UIButton;
using platform::UIColor;

namespace config {

namespace {

// The tab path of a button name, or none.
std::optional<std::string> tabPathOfButton(const std::string& name) {
    // Built on the first call and shared afterwards. Names without an entry, such as "back" or
    // "logo", give none, which urlForButton passes on as no URL.
    static const std::map<std::string, std::string> paths = {
        {"account", "account/overview"}, {"info", "info/overview"}, {"more", "more"},
        {"scrollto", "anchor"},          {"search", "search"},      {"searchbar", "search"},
        {"basket", "basket/detail"},     {"shop", "shop"},
    };
    auto it = paths.find(name);
    if (it == paths.end()) return std::nullopt;
    return it->second;
}

// Gives the configuration key that holds a state's file name suffix. The states are matched as
// whole values, so a combination such as highlighted and selected together finds no case.
const char* stateSuffixKey(unsigned state) {
    switch (state) {
    case platform::UIControlStateNormal: return "toolbarIconStateNormal";
    case platform::UIControlStateHighlighted: return "toolbarIconStateHighlighted";
    case platform::UIControlStateSelected: return "toolbarIconStateSelected";
    case ZDRToolbar::kControlStateReserved: return "toolbarIconStateReserved";
    // With a null key iconNameForButton adds no suffix and uses the bare icon name.
    default: return nullptr;
    }
}

}  // namespace

// The search field's delegate: the field only opens the search, it is never edited in the bar.
class ZDRToolbar::SearchBridge : public platform::UISearchBarDelegate {
public:
    explicit SearchBridge(std::weak_ptr<ZDRToolbar> toolbar) : toolbar_(std::move(toolbar)) {}
    bool searchBarShouldBeginEditing(platform::UISearchBar& bar) override {
        // The touch is reported as a request to show the search, with the field as sender; once
        // the toolbar is gone it is dropped.
        if (auto toolbar = toolbar_.lock()) toolbar->send(Message::ShowSearch, bar);
        // Refusing to begin keeps the field from becoming active, so no keyboard opens over the
        // bar.
        return false;
    }
    void searchBarTextDidBeginEditing(platform::UISearchBar&) override {}

private:
    // Weak because the toolbar owns this bridge; a strong pointer back would keep both alive
    // forever.
    std::weak_ptr<ZDRToolbar> toolbar_;
};

// No items are built here: the handlers need a weak pointer to the toolbar, and no shared pointer
// to it exists yet during construction. make does the rest.
ZDRToolbar::ZDRToolbar(const CGRect& frame) : UIToolbar(frame) {}

std::shared_ptr<ZDRToolbar> ZDRToolbar::make(const CGRect& frame, const std::string& configuration) {
    auto toolbar = std::make_shared<ZDRToolbar>(frame);
    // Must come before build, which copies self_ into every handler and into the search bridge.
    // Copied while still empty, those pointers could never be locked and all touches would be
    // ignored.
    toolbar->self_ = toolbar;
    toolbar->configuration_ = configuration;
    toolbar->build(configuration);
    // Needs the items and tags that build has just made. It swaps the basket's first item for one
    // carrying the total, so the basket ends up as a button with a picture even where the other
    // names became plain bar items.
    toolbar->updateBasketTotal("0.-");
    return toolbar;
}

// Gives the height for new buttons: 33 points in landscape on anything but an iPad, otherwise 44.
// It is read when a button is made, so existing buttons keep their height after a rotation.
double ZDRToolbar::toolbarHeight() const {
    auto screen = platform::UIScreen::mainScreen();
    bool landscape = platform::UIInterfaceOrientationIsLandscape(screen->statusBarOrientation());
    return landscape && !ZDRDeviceHardware::isIpad() ? 33 : 44;
}

void ZDRToolbar::send(Message message, platform::Object& sender) const {
    // The locked pointer keeps the delegate alive until its method returns, even if the call
    // releases the last other owner.
    auto delegate = delegate_.lock();
    if (!delegate) return;
    switch (message) {
    case Message::None: break;
    case Message::Back: delegate->back(sender); break;
    case Message::Home: delegate->home(sender); break;
    case Message::ShowPopover: delegate->showPopover(sender); break;
    case Message::Navigate: delegate->navigate(sender); break;
    case Message::ShowSearch: delegate->showSearch(sender); break;
    }
}

void ZDRToolbar::connect(UIButton& button, Message message) const {
    // A button without a message, such as the logo, gets no target at all.
    if (message == Message::None) return;
    // The handler is stored in a button that the toolbar holds, so a strong capture would form a
    // cycle.
    std::weak_ptr<ZDRToolbar> weak = self_;
    button.addTarget(this, [weak, message](platform::UIControl& sender, const platform::UIEvent*) {
        if (auto toolbar = weak.lock()) toolbar->send(message, sender);
    }, platform::UIControlEventTouchUpInside);
}

std::shared_ptr<UIButton> ZDRToolbar::makeButton(long tag) const {
    auto button = UIButton::buttonWithType(platform::UIButtonType::Custom);
    // The width stays 0 until setIcon sets it from the picture; setIcon keeps this height.
    button->setFrame(CGRectMake(0, 0, 0, toolbarHeight()));
    button->setTag(tag);
    return button;
}

void ZDRToolbar::build(const std::string& configuration) {
    ConfigLook look;
    // Colours, shadow and font have to be read before the loop below, since imageForItem paints
    // them into the pictures. Changing them later would not alter pictures already made.
    textColor_ = look.color(kScopeShop, "navBarTextColor");
    shadowColor_ = look.color(kScopeShop, "navBarShadowColor");
    if (auto offsetY = look.floatValue(kScopeShop, "navBarShadowOffsetY")) shadowOffset_ = {0, *offsetY};
    font_ = look.fontOrDefault(kScopeShop, "largeFontBold");
    activeButtonTag_ = -1;

    std::vector<std::string> names;
    std::string list = look.string(kScopeShop, configuration).value_or(ZDRShopConfig::kDefaultString);
    // Splits at each comma without trimming, so a space after a comma becomes part of the name.
    // "a,,b" gives three names, the middle one empty, and an empty list gives one empty name.
    for (size_t start = 0;;) {
        size_t comma = list.find(',', start);
        names.push_back(list.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    // Every name starts as having no item; the loop below overwrites this for the names that get a
    // tag. A spacer keeps -1, and a name listed twice ends with the tag of its last item.
    for (const auto& name : names) nameToTag_[name] = -1;

    auto background = look.image(kScopeShop, "toolbarBackground");
    setBackgroundColor(background ? UIColor::colorWithPatternImage(background) : nullptr);

    auto divider = look.image(kScopeShop, "toolbarDivider");
    // Decided by the configuration entry and not by the loaded picture, so the indices of the
    // items don't depend on whether the picture is found.
    bool hasDivider = look.string(kScopeShop, "toolbarDivider").has_value();
    bool coloredIcons = look.boolean(kScopeShop, "useColoredIcons");
    std::vector<std::shared_ptr<UIBarButtonItem>> items;
    auto fixedSpace = [] {
        auto space = std::make_shared<UIBarButtonItem>(UIBarButtonSystemItem::FixedSpace);
        // A negative width pulls the neighbours together, so the divider takes less room between
        // two buttons.
        space->setWidth(-10);
        return space;
    };
    for (const auto& name : names) {
        // No divider goes before the first item or before the last name. The comparison is by
        // text, so an earlier name equal to the last one gets none either.
        if (hasDivider && !items.empty() && name != names.back()) {
            items.push_back(fixedSpace());
            items.push_back(std::make_shared<UIBarButtonItem>(std::make_shared<platform::UIImageView>(divider)));
            items.push_back(fixedSpace());
        }
        // Taken after any divider items were added, so that it is the index of the item about to
        // be pushed. With dividers, "back,spacer,basket" gives back 0, the divider group 1 to 3,
        // the spacer 4 and basket 5, as no divider precedes the last name.
        const long tag = static_cast<long>(items.size());
        if (name == "spacer") {
            items.push_back(std::make_shared<UIBarButtonItem>(UIBarButtonSystemItem::FlexibleSpace));
            continue;
        }
        if (name == "searchbar") {
            auto field = std::make_shared<platform::UISearchBar>(CGRectMake(0, 0, 180, 44));
            field->setBackgroundColor(look.colorOrDefault(kScopeShop, "clear"));
            field->setTintColor(look.colorOrDefault(kScopeShop, "clearColor"));
            field->setTag(tag);
            // One bridge serves all search fields of the bar, and the toolbar holds it for as long
            // as it lives.
            if (!searchBridge_) searchBridge_ = std::make_shared<SearchBridge>(self_);
            field->setDelegate(searchBridge_);
            auto item = std::make_shared<UIBarButtonItem>(field);
            item->setTag(tag);
            items.push_back(item);
            nameToTag_[name] = tag;
            continue;
        }
        if (coloredIcons) {
            auto button = makeButton(tag);
            nameToTag_[name] = tag;
            // The default for every name that the branches below don't give a message of its own.
            Message message = Message::ShowPopover;
            if (name == "logo") {
                setIcon(name, *button, false);
                message = Message::None;
            } else if (name == "shop") {
                setIcon(name, *button, true);
                // Shows the shop button in its selected picture from the start, or in the normal
                // one where setIcon found no selected picture.
                button->setSelected(true);
                message = Message::Home;
            } else if (name == "back") {
                setIcon(name, *button, true);
                message = Message::Back;
            } else if (name == "basket") {
                // The empty text draws the icon alone; updateBasketTotal replaces this item with
                // one that shows a total.
                setIcon(name, *button, std::string(), true);
            } else {
                setIcon(name, *button, true);
            }
            connect(*button, message);
            auto item = std::make_shared<UIBarButtonItem>(button);
            item->setTag(tag);
            items.push_back(item);
            continue;
        }
        auto item = std::make_shared<UIBarButtonItem>();
        item->setImage(imageForItem(name, std::nullopt, platform::UIControlStateNormal));
        item->setTag(tag);
        std::weak_ptr<ZDRToolbar> weak = self_;
        // In this plain form "shop" sends Navigate, whereas the coloured button sends Home; the
        // other names, "back" included, send ShowPopover.
        Message message = name == "shop" ? Message::Navigate : Message::ShowPopover;
        item->setAction([weak, message](UIBarButtonItem& sender) {
            if (auto toolbar = weak.lock()) toolbar->send(message, sender);
        });
        nameToTag_[name] = tag;
        items.push_back(item);
    }
    setItems(items);
}

// Makes a new item each time and asks about the pending order at that moment. A change in the
// order therefore shows only after the next updateBasketTotal. The tag is passed through unchanged
// because the new item takes the old one's index.
std::shared_ptr<UIBarButtonItem> ZDRToolbar::basketItem(long tag, const std::string& text) const {
    auto button = makeButton(tag);
    auto host = ViewHost::current();
    std::string icon = "basket";
    if (host && host->hasPendingOrder()) {
        // The basket of an order being edited has a picture of its own. Where the bundle lacks it, the basket's
        // own picture stands in (the missing one named once): drawn without a picture the button would be the
        // total alone, and nothing would tell it for the basket.
        const std::string editing = "basket_EditableOrder";
        const std::string editingName = iconNameForButton(editing, platform::UIControlStateNormal);
        if (platform::UIImage::imageNamed(editingName)) icon = editing;
        else ConfigLook::nameMissingImage(configuration_, editingName);
    }
    setIcon(icon, *button, text, true);
    connect(*button, Message::ShowPopover);
    auto item = std::make_shared<UIBarButtonItem>(button);
    item->setTag(tag);
    return item;
}

void ZDRToolbar::updateBasketTotal(const std::string& text) {
    auto it = nameToTag_.find("basket");
    // Covers both a bar without a basket and a listed name that never got an item.
    if (it == nameToTag_.end() || it->second < 0) return;
    auto current = items();
    auto index = static_cast<size_t>(it->second);
    if (index >= current.size()) return;
    // One item replaces one item, so the indices stored for the other names stay valid.
    current[index] = basketItem(it->second, text);
    setItems(current);
}

void ZDRToolbar::hideBackButton(bool hide) {
    // "scrollto" is treated as a back item too, and either name may be missing from the bar.
    for (const char* name : {"back", "scrollto"}) {
        auto it = nameToTag_.find(name);
        if (it == nameToTag_.end() || it->second < 0 || static_cast<size_t>(it->second) >= items().size()) continue;
        auto& item = items()[static_cast<size_t>(it->second)];
        item->setEnabled(!hide);
        // An item with a button inside needs both switched, as the button handles its own touches.
        // A plain item has no such view and the cast gives null.
        if (auto button = std::dynamic_pointer_cast<UIButton>(item->customView())) button->setEnabled(!hide);
    }
}

CGRect ZDRToolbar::buttonFrame(size_t index) const {
    double sum = 0;
    size_t buttons = 0;
    for (const auto& view : subviews()) {
        CGRect converted = view->convertRectToView(view->bounds(), nullptr);
        // Added before the button test, so views that are not buttons also push the sum on. With a
        // 10 point view followed by buttons of 32 and 40, button 0 gets x 42 and button 1 gets x
        // 82.
        sum += converted.size.width;
        auto barView = std::dynamic_pointer_cast<platform::UIBarButtonView>(view);
        // A button counts whether it is a direct subview or sits inside a bar view as its item's
        // custom view.
        bool isButton = std::dynamic_pointer_cast<UIButton>(view) ||
                        (barView && barView->item() && std::dynamic_pointer_cast<UIButton>(barView->item()->customView()));
        if (!isButton) continue;
        if (buttons++ == index) return CGRectMake(sum, converted.origin.y, converted.size.width, converted.size.height);
    }
    return platform::CGRectZero;
}

std::optional<std::string> ZDRToolbar::urlForButton(long tag) const {
    // Names without an item all share -1, so a negative tag would otherwise match one of them and
    // return its URL.
    if (tag < 0) return std::nullopt;
    for (const auto& [name, nameTag] : nameToTag_) {
        if (nameTag != tag) continue;
        if (auto path = tabPathOfButton(name)) {
            if (auto host = ViewHost::current()) return host->applicationURL(*path);
            return ConfigLook().string(kScopeInfo, "URLscheme").value_or(ZDRShopConfig::kDefaultString) + "://" + *path;
        }
    }
    return std::nullopt;
}

void ZDRToolbar::setIcon(const std::string& icon, UIButton& button, bool hasControlStates) const {
    setIcon(icon, button, std::nullopt, hasControlStates);
}

void ZDRToolbar::setIcon(const std::string& icon, UIButton& button, const std::optional<std::string>& text,
                         bool hasControlStates) const {
    auto normal = imageForItem(icon, text, platform::UIControlStateNormal);
    CGRect frame = button.frame();
    // At least 32 points wide, so a narrow or missing picture still leaves something to touch: a
    // picture of 20 gives 32, one of 48 gives 48.
    frame.size.width = std::max(normal ? normal->size().width : 0.0, 32.0);
    button.setFrame(frame);
    button.setImage(normal, platform::UIControlStateNormal);
    if (hasControlStates) {
        // A state whose picture the bundle lacks is given none and shows the normal picture: an empty one would
        // make the button vanish while pressed or selected, and with a text (the basket's total) it would be the
        // text alone, the icon gone.
        for (auto state : {platform::UIControlStateHighlighted, platform::UIControlStateSelected}) {
            // The file itself is tested because imageForItem still returns a picture when only the
            // text could be drawn, so its result would not reveal a missing icon.
            if (!platform::UIImage::imageNamed(iconNameForButton(icon, state))) continue;
            if (auto image = imageForItem(icon, text, state)) button.setImage(image, state);
        }
    } else {
        // Using the same picture for these states keeps the button's look unchanged while it is
        // touched.
        button.setImage(normal, platform::UIControlStateHighlighted);
        button.setImage(normal, platform::UIControlStateSelected);
    }
}

platform::UIImagePtr ZDRToolbar::imageForItem(const std::string& icon, const std::optional<std::string>& text,
                                              unsigned controlState) const {
    auto image = platform::UIImage::imageNamed(iconNameForButton(icon, controlState));
    CGSize textSize = text && !text->empty() ? platform::sizeWithFont(*text, font_) : CGSize{};
    const bool hasText = text && !text->empty();
    // Centres the text between point 30 and the picture's right edge, but never starts it left of
    // 30. For a picture 80 wide, a text of 40 starts at 35 and fits; a text of 60 would start at
    // 25, is moved to 30 and ends at 90, so the canvas becomes 90 wide. Without a picture the text
    // starts at 0.
    const double textX = image && hasText ? std::max((image->size().width - textSize.width + 30) / 2, 30.0) : 0;
    // A text longer than the picture leaves room for right of its first 30 points widens the canvas: cut at the
    // picture's edge, a basket total of "1.234,56" would read "1.23".
    const double textRight = hasText && (textColor_ || shadowColor_) ? textX + textSize.width : 0;  // shadows fall below
    CGSize canvas = image ? CGSize{std::max(image->size().width, textRight), std::max(image->size().height, textSize.height)}
                          : textSize;
    // Neither picture nor text: there is nothing to draw, and no image context has been opened
    // yet.
    if (canvas.width <= 0 || canvas.height <= 0) return nullptr;
    // The canvas is transparent, so the bar shows through, and a scale of 0 means the screen's own
    // scale, which keeps the text sharp.
    platform::UIGraphicsBeginImageContextWithOptions(canvas, false, 0);
    auto* context = platform::UIGraphicsGetCurrentContext();
    if (!context) return nullptr;
    if (image)
        image->drawInRect(*context, CGRectMake(0, (canvas.height - image->size().height) / 2, image->size().width,
                                               image->size().height));
    if (hasText) {
        double textY = (canvas.height - textSize.height) / 2;
        // The shadow is painted first so that the text lies on top of it.
        if (shadowColor_) {
            context->setFillColor(shadowColor_);
            context->drawTextAtPoint(*text, {textX + shadowOffset_.width, textY + shadowOffset_.height}, font_);
        }
        if (textColor_) {
            context->setFillColor(textColor_);
            context->drawTextAtPoint(*text, {textX, textY}, font_);
        }
    }
    // The picture has to be taken before the context is closed in the next step.
    auto result = platform::UIGraphicsGetImageFromCurrentImageContext();
    platform::UIGraphicsEndImageContext();
    return result;
}

std::string ZDRToolbar::iconNameForButton(const std::string& name, unsigned controlState) const {
    ConfigLook look;
    std::string fileName = name;
    // Without a configured format the name itself is the file name. With the format "tb_%@" and a
    // state suffix "_on", "basket" becomes "tb_basket_on.png".
    if (look.string(kScopeShop, "toolbarIconFormat") && look.config())
        fileName = look.config()->getFormattedString(kScopeShop, "toolbarIconFormat", {name});
    if (const char* key = stateSuffixKey(controlState))
        if (auto suffix = look.string(kScopeShop, key)) fileName += *suffix;
    return fileName + ".png";
}

std::shared_ptr<ZDRBackButton> ZDRBackButton::make(int style, double leftCapWidth) {
    auto button = std::make_shared<ZDRBackButton>();
    // Other styles return here with no picture, title or action; the caller has to supply them.
    if (style != 0) return button;
    auto image = platform::UIImage::imageNamed("navigationBarBackButton.png");
    // The left cap keeps its shape while the picture stretches sideways to the width of the title.
    if (image) image = image->stretchableImageWithLeftCapWidth(static_cast<int>(leftCapWidth), 0);
    button->setBackgroundImage(image, platform::UIControlStateNormal);
    // Has to be set before setText below, which measures the title with this font.
    button->titleLabel()->setFont(platform::UIFont::boldSystemFontOfSize(platform::UIFont::kSmallSystemFontSize));
    button->setTitleColor(UIColor::whiteColor(), platform::UIControlStateNormal);
    button->setTitleShadowColor(UIColor::darkGrayColor(), platform::UIControlStateNormal);
    button->titleLabel()->setShadowOffset({0, -1});
    button->titleLabel()->setLineBreakMode(platform::NSLineBreakMode::TruncateTail);
    button->setTitleEdgeInsets(platform::UIEdgeInsetsMake(0, 6, 0, 3));
    // Fixes the height from the picture, or 0 without one. The width follows in setText, which
    // keeps this height.
    button->setFrame(CGRectMake(0, 0, 0, image ? image->size().height : 0));
    // The button stores this handler, so a strong pointer to itself would keep it from ever being
    // freed.
    std::weak_ptr<ZDRBackButton> weak = button;
    button->addTarget(button.get(), [weak](platform::UIControl&, const platform::UIEvent*) {
        if (auto self = weak.lock()) self->back();
    }, platform::UIControlEventTouchUpInside);
    button->setText(ZDRLocalization::sharedLocalization().localizedStringForKey("back"), leftCapWidth);
    return button;
}

void ZDRBackButton::setText(const std::string& text, double capWidth) {
    double titleWidth = platform::sizeWithFont(text, titleLabel()->font()).width;
    CGRect frame = this->frame();
    // With a cap of 14, a title of 40 gives 21 + 40 = 61. A title of 150 would give 171 and is
    // held to 160, where make's tail truncation shortens the text.
    frame.size.width = std::min(1.5 * capWidth + titleWidth, 160.0);
    setFrame(frame);
    setTitle(text, platform::UIControlStateNormal);
}

void ZDRBackButton::back() {
    auto top = platform::URLNavigator::shared().topViewController();
    // Does nothing when the navigator has no top controller or that controller is not inside a
    // navigation controller.
    if (auto navigation = top ? top->navigationController() : nullptr) navigation->popViewControllerAnimated(false);
}

void ZDRBackButton::home() {
    auto top = platform::URLNavigator::shared().topViewController();
    if (auto navigation = top ? top->navigationController() : nullptr) navigation->popToRootViewControllerAnimated(false);
}

}  // namespace config

/*
 * Holds the behaviour behind the bar item data: building items, running their actions and
 * reporting changes. Enabling or disabling a button item is passed on to the view that currently
 * shows it, while the navigation item setters store the new value and then call the change
 * handler. The background pictures for buttons are kept in one shared record for the whole
 * process, not in the items.
 */
#include "platform/ui/UIBarItems.h"
#include "platform/ui/UIView.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UIWords.h"

namespace platform {

UIBarButtonItem::UIBarButtonItem(std::string title, UIBarButtonItemStyle style, Action action)
    : style_(style), action_(std::move(action)) {
    // The title lives in a private field of the base class, so it cannot be set in the initializer
    // list.
    setTitle(std::move(title));
}

// Only items 0 to 4 get a title, and the word lookup is used for the first four; "+" is taken as
// it is. Glyph items and spaces keep an empty title.
UIBarButtonItem::UIBarButtonItem(UIBarButtonSystemItem item, Action action)
    : style_(item == UIBarButtonSystemItem::Done ? UIBarButtonItemStyle::Done : UIBarButtonItemStyle::Bordered),
      systemItem_(item), action_(std::move(action)) {
    static const char* const keys[] = {"done", "cancel", "edit", "save", ""};
    static const char* const titles[] = {"Done", "Cancel", "Edit", "Save", "+"};
    int index = static_cast<int>(item);
    // The lower bound matters because None is -1 and would read before the start of the arrays.
    if (index >= 0 && index < 4) setTitle(uiWord(keys[index], titles[index]));
    else if (index == 4) setTitle(titles[index]);
    // A glyph needs a little more room than an empty title would get.
    if (isGlyphSystemItem(item)) width_ = kGlyphItemWidth;
}

// Also decides which system items get kGlyphItemWidth in the constructor, so a new glyph item has
// to be listed here.
bool isGlyphSystemItem(UIBarButtonSystemItem item) {
    switch (item) {
        case UIBarButtonSystemItem::Compose:
        case UIBarButtonSystemItem::Action:
        case UIBarButtonSystemItem::Search:
        case UIBarButtonSystemItem::Refresh:
        case UIBarButtonSystemItem::Trash:
            return true;
        default:
            return false;
    }
}

UIBarButtonItem::UIBarButtonItem(std::shared_ptr<UIView> customView) : customView_(std::move(customView)) {}

namespace {
struct BarButtonAppearance {
    // Index 0 is the normal state and 1 the highlighted one; the accessors use their bool directly
    // as the index.
    std::shared_ptr<const UIImage> background[2], backButtonBackground[2];
};
BarButtonAppearance& barButtonAppearance() {
    // Built on the first call, so it is ready even when another static initializer uses it.
    static BarButtonAppearance appearance;
    return appearance;
}
}  // namespace

void UIBarButtonItem::setAppearanceBackgroundImage(std::shared_ptr<const UIImage> image, bool highlighted) {
    barButtonAppearance().background[highlighted] = std::move(image);
}

std::shared_ptr<const UIImage> UIBarButtonItem::appearanceBackgroundImage(bool highlighted) {
    return barButtonAppearance().background[highlighted];
}

void UIBarButtonItem::setAppearanceBackButtonBackgroundImage(std::shared_ptr<const UIImage> image, bool highlighted) {
    barButtonAppearance().backButtonBackground[highlighted] = std::move(image);
}

std::shared_ptr<const UIImage> UIBarButtonItem::appearanceBackButtonBackgroundImage(bool highlighted) {
    return barButtonAppearance().backButtonBackground[highlighted];
}

// Lets go of all four pictures; code that already holds one keeps it through its own shared_ptr.
void UIBarButtonItem::resetAppearance() { barButtonAppearance() = {}; }

void UIBarButtonItem::enabledChanged() {
    // The cast gives null when no view shows the item or when the view is of another class, such
    // as a plain custom view, and nothing happens then.
    if (auto shown = std::dynamic_pointer_cast<UIBarButtonView>(view())) shown->showEnabledState();
}

bool UIBarButtonItem::press() {
    if (!isEnabled() || !action_) return false;
    auto keep = action_;  // the action may replace itself
    keep(*this);
    return true;
}

UITabBarItem::UITabBarItem(std::string title, std::shared_ptr<const UIImage> image, long tag) {
    setTitle(std::move(title));
    setImage(std::move(image));
    setTag(tag);
}

void UINavigationItem::setTitle(std::string title) {
    title_ = std::move(title);
    changed();
}

void UINavigationItem::setTitleView(std::shared_ptr<UIView> view) {
    titleView_ = std::move(view);
    changed();
}

// Replaces the whole left side, however many items it had; null leaves it empty. The animation
// flag is not used.
void UINavigationItem::setLeftBarButtonItem(std::shared_ptr<UIBarButtonItem> item, bool) {
    left_.clear();
    if (item) left_.push_back(std::move(item));
    changed();
}

// Takes the list as it is, without the null check of the single-item setter.
void UINavigationItem::setLeftBarButtonItems(std::vector<std::shared_ptr<UIBarButtonItem>> items, bool) {
    left_ = std::move(items);
    changed();
}

void UINavigationItem::setRightBarButtonItem(std::shared_ptr<UIBarButtonItem> item, bool) {
    right_.clear();
    if (item) right_.push_back(std::move(item));
    changed();
}

void UINavigationItem::setRightBarButtonItems(std::vector<std::shared_ptr<UIBarButtonItem>> items, bool) {
    right_ = std::move(items);
    changed();
}

void UINavigationItem::setHidesBackButton(bool hides, bool) {
    // Stored before changed() runs, as in the other setters, so a handler that reads the item sees
    // the new value.
    hidesBack_ = hides;
    changed();
}

}  // namespace platform

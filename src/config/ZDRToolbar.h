#pragma once
#include <map>
#include <memory>
#include <optional>
#include <string>
#include "platform/ui/UIButton.h"
#include "platform/ui/UINavigationBar.h"

namespace platform {
class UISearchBar;
}

namespace config {

// Who hears the configured toolbar's buttons. The sender is the button, bar item or search field touched.
class ZDRToolbarDelegate {
public:
    virtual ~ZDRToolbarDelegate() = default;
    virtual void back(platform::Object& sender) { (void)sender; }
    virtual void home(platform::Object& sender) { (void)sender; }
    virtual void showPopover(platform::Object& sender) { (void)sender; }
    virtual void navigate(platform::Object& sender) { (void)sender; }
    virtual void showSearch(platform::Object& sender) { (void)sender; }
};

// A toolbar whose buttons, icons, colours and actions come from the shop configuration: a configuration
// string lists the button names separated by commas; each name becomes an icon button (or a plain bar item
// when "useColoredIcons" is off), a search field ("searchbar") or a flexible space ("spacer"), with the
// configured divider between them, and every button reports to one delegate. It draws no bar background of
// its own: its background is the pattern of "toolbarBackground", or nothing. Reads the view host's
// configuration once, when built; updateBasketTotal and hideBackButton change single items later. Main thread
// only.
class ZDRToolbar : public platform::UIToolbar {
public:
    // The platform's reserved control state, which has an icon suffix of its own.
    static constexpr unsigned kControlStateReserved = 0xFF000000u;

    // Builds the toolbar from the names in the string entry `configuration`, then shows a basket total "0.-".
    static std::shared_ptr<ZDRToolbar> make(const platform::CGRect& frame, const std::string& configuration);

    std::shared_ptr<ZDRToolbarDelegate> buttonDelegate() const { return delegate_.lock(); }
    // Not owned.
    void setButtonDelegate(const std::shared_ptr<ZDRToolbarDelegate>& delegate) { delegate_ = delegate; }
    const std::shared_ptr<platform::UIButton>& activeButton() const { return activeButton_; }
    void setActiveButton(std::shared_ptr<platform::UIButton> button) { activeButton_ = std::move(button); }
    long activeButtonTag() const { return activeButtonTag_; }
    void setActiveButtonTag(long tag) { activeButtonTag_ = tag; }
    // Every listed name, with the index of its item in the toolbar, or -1 when it has none.
    const std::map<std::string, long>& buttonNameToButtonTag() const { return nameToTag_; }

    // Replaces the basket item by a basket button whose icon carries the text ("basket_EditableOrder" while
    // an order is being edited, where the bundle has that picture; "basket" otherwise). Nothing when "basket" has
    // no item.
    void updateBasketTotal(const std::string& text);
    // Disables ("back", "scrollto") or enables the back items; they stay visible.
    void hideBackButton(bool hide);
    // The frame of the index-th button among the subviews in window coordinates, its x being the running sum of
    // the widths up to and including it; the zero rectangle when there is none.
    platform::CGRect buttonFrame(size_t index) const;
    // The application URL of the tab that the button with the tag stands for; none for other names or a tag
    // that no item has.
    std::optional<std::string> urlForButton(long tag) const;

    void setIcon(const std::string& icon, platform::UIButton& button, bool hasControlStates) const;
    void setIcon(const std::string& icon, platform::UIButton& button, const std::optional<std::string>& text,
                 bool hasControlStates) const;
    // The icon of the state with the text drawn beside it, or none when both are empty. A text longer than the
    // icon leaves room for widens the picture.
    platform::UIImagePtr imageForItem(const std::string& icon, const std::optional<std::string>& text,
                                      unsigned controlState) const;
    // "toolbarIconFormat" (default "%@") filled with the name, the state's configured suffix, ".png".
    std::string iconNameForButton(const std::string& name, unsigned controlState) const;

    std::string className() const override { return "ZDRToolbar"; }

    explicit ZDRToolbar(const platform::CGRect& frame);

private:
    class SearchBridge;
    void build(const std::string& configuration);
    double toolbarHeight() const;
    std::shared_ptr<platform::UIButton> makeButton(long tag) const;
    // Sends the message of a button kind to the delegate.
    enum class Message { None, Back, Home, ShowPopover, Navigate, ShowSearch };
    void send(Message message, platform::Object& sender) const;
    void connect(platform::UIButton& button, Message message) const;
    std::shared_ptr<platform::UIBarButtonItem> basketItem(long tag, const std::string& text) const;

    std::weak_ptr<ZDRToolbar> self_;
    std::string configuration_;  // the name of the string entry that lists the buttons
    std::map<std::string, long> nameToTag_;
    platform::UIFontPtr font_;
    platform::UIColorPtr textColor_, shadowColor_;
    platform::CGSize shadowOffset_;
    std::shared_ptr<platform::UIButton> activeButton_;
    long activeButtonTag_ = -1;
    std::weak_ptr<ZDRToolbarDelegate> delegate_;
    std::shared_ptr<SearchBridge> searchBridge_;
};

// A button drawn from the stretchable bundle image "navigationBarBackButton.png" with the localised title
// "back", which pops the top screen of the navigator's navigation stack. Main thread only.
class ZDRBackButton : public platform::UIButton {
public:
    // Style 0 is the drawn back button; any other style a plain button.
    static std::shared_ptr<ZDRBackButton> make(int style, double leftCapWidth = 14);
    // The title, and a width of 1.5 × the cap width + the title's width, at most 160 (origin and height kept).
    void setText(const std::string& text, double capWidth);
    // Pop the top screen, or every screen down to the root, of the navigation controller of the URL navigator's
    // top controller, without animation.
    void back();
    void home();

    std::string className() const override { return "ZDRBackButton"; }
};

}  // namespace config

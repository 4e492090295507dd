#pragma once
#include <memory>
#include <string>
#include <vector>
#include "platform/Value.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UIView.h"

namespace platform {

class UIResponder;
class UIWindow;

// The on-screen keyboard. It shows while a responder that wants it (a text field, an editable text view) is first
// responder, with that responder's input accessory view on top of it; the accessory is part of the keyboard:
// counted in its height and frame, and moved with it.
//
// Coordinates. The keyboard notifications' frames and frame() are in screen coordinates: the device's own
// portrait space (UIScreen::bounds(), origin top left with the home button below), whatever way the interface
// is turned. Windows and views lay out in interface coordinates, turned with the status bar. The one conversion
// between the two is convertRectFromScreen / convertRectToScreen (the same rotation both ways; identity in
// portrait):
//   portrait              interface = screen
//   upside down           ix = W − sx − sw,  iy = H − sy − sh
//   landscape right       ix = sy,           iy = W − sx − sw   (the keyboard lies along the screen's left edge)
//   landscape left        ix = H − sy − sh,  iy = sx            (the keyboard lies along the screen's right edge)
// with W × H the screen's portrait size and widths and heights swapped in landscape. So a form that computes the
// part of the keyboard covering its table in screen coordinates converts the table's frame to the screen first.
//
// The keys follow the first responder's input traits: letters (with "@" and "." for e-mail addresses, "/" and
// ".com" for web addresses), numbers and punctuation, or a pad of digits (number, decimal and phone pads); the
// return key carries the title of the responder's return key type ("Done", "Next", ...). Moving to a field of
// other traits redraws the keys without a notification.
//
// While shown, the keyboard is a window of its own (keyboardWindow(): the accessory above the drawn keys, in
// interface coordinates at the bottom of the screen); the driver's and the tests' pictures lay it over the
// window they picture. Main thread only.
class UIKeyboard {
public:
    static UIKeyboard& shared();

    bool isShown() const { return shown_; }
    // Screen coordinates while shown (accessory included), else the zero rectangle.
    CGRect frame() const;
    // The accessory shown with the keyboard, if any.
    const std::shared_ptr<UIView>& accessoryView() const { return accessory_; }
    // The window that holds the keyboard while shown (none while hidden).
    const std::shared_ptr<UIWindow>& keyboardWindow() const { return window_; }

    // Where a keyboard with an accessory of the height lies on screen, shown or just below the screen's edge
    // for the status bar orientation now (screen coordinates).
    static CGRect frameInScreen(bool shown, double accessoryHeight);
    static double keysHeight();
    // A frame the keyboard notifications carry in their user info (UIKeyboardFrameBeginUserInfoKey,
    // UIKeyboardFrameEndUserInfoKey), in screen coordinates; the zero rectangle when it holds none.
    static CGRect frameInUserInfo(const Value& userInfo, const char* key);
    static CGRect convertRectFromScreen(const CGRect& rect);
    static CGRect convertRectToScreen(const CGRect& rect);

    // Called when the first responder changes: shows the keyboard (will/did show, with begin and end frames),
    // hides it (will/did hide) or, when a responder with another accessory takes over, shows it again with the
    // new height.
    void firstResponderChanged(const std::shared_ptr<UIResponder>& now);
    // Called when the interface has turned: a keyboard shown takes the new interface's width and keys' height at
    // its bottom and says so (will/did show, from the frame it had before the turn). A hidden one stays hidden.
    void interfaceTurned(const CGRect& frameBefore);
    // Hidden, without notifications (tests).
    void reset();

    // A key as drawn: its title (empty for a gap) and its width in tenths of the keyboard's width.
    struct Key {
        std::string title;
        double units = 1;
    };
    // The rows of keys for a responder's traits, top to bottom.
    static std::vector<std::vector<Key>> keysFor(const UITextInputTraits& traits);
    static std::string returnKeyTitle(UIReturnKeyType type);
    // The font a key's title is drawn in, for a key of that width in a row of that height: a letter's or a word's
    // size, made smaller for a word that would not fit the key (a long return key in another language).
    static UIFontPtr keyTitleFont(const std::string& title, double keyWidth, double rowHeight);
    // The traits of the responder the keyboard shows for (the last one while hidden).
    const UITextInputTraits& traits() const { return traits_; }

    static constexpr double kAnimationDuration = 0.25;

private:
    UIKeyboard() = default;
    void post(bool show, const CGRect& begin, const CGRect& end);
    void placeWindow();
    bool shown_ = false;
    UITextInputTraits traits_;
    std::shared_ptr<UIView> accessory_;
    std::shared_ptr<UIWindow> window_;
};

}  // namespace platform

/*
 * Works out which on-screen keyboard the first responder needs, keeps a window showing it at the
 * bottom of the interface, and tells listeners where it moves. A responder change updates the
 * shown state, traits and accessory view, and placeWindow then builds, refreshes or drops the
 * window from them, so they must be set before it runs. Rectangles are laid out in the interface's
 * space, turned into the screen's space for notifications, and turned back for the window. The
 * keys are only painted: keysFor gives rows of titles and widths, and KeyboardKeysView draws them.
 */
#include "platform/ui/UIKeyboard.h"
#include <cmath>
#include <string>
#include "platform/Clock.h"
#include "platform/NotificationCenter.h"
#include "platform/RunLoop.h"
#include "platform/ui/CGContext.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/UIWords.h"
#include "platform/ThreadChecker.h"

namespace platform {

namespace {

// frameInUserInfo reads these same four names back, so the two must change together.
Value keyboardRectValue(const CGRect& r) {
    return Value(Value::Dictionary{{"x", Value(r.origin.x)}, {"y", Value(r.origin.y)},
                                   {"width", Value(r.size.width)}, {"height", Value(r.size.height)}});
}

// A null responder, or one that is neither a text field nor a text view, gets default traits.
UITextInputTraits keyboardTraitsOf(const std::shared_ptr<UIResponder>& responder) {
    if (auto field = std::dynamic_pointer_cast<UITextField>(responder)) return field->traits();
    if (auto text = std::dynamic_pointer_cast<UITextView>(responder)) return text->traits();
    return {};
}

std::shared_ptr<UIView> keyboardAccessoryOf(const std::shared_ptr<UIResponder>& responder) {
    if (auto field = std::dynamic_pointer_cast<UITextField>(responder)) return field->inputAccessoryView();
    if (auto text = std::dynamic_pointer_cast<UITextView>(responder)) return text->inputAccessoryView();
    return nullptr;
}

// The keys of the traits in force, drawn row by row: each key takes its share of the row's ten units.
class KeyboardKeysView : public UIView {
public:
    KeyboardKeysView() : UIView(CGRectZero) {
        setBackgroundColor(UIColor::colorWithRed(0.78, 0.8, 0.84));
        setUserInteractionEnabled(false);
    }
    // Runs at each placeWindow, so a new responder's keys replace the old ones in the same view.
    void setTraits(const UITextInputTraits& traits) {
        rows_ = UIKeyboard::keysFor(traits);
        setNeedsDisplay();
    }
    void drawRect(const CGRect&) override {
        CGContext* c = UIGraphicsGetCurrentContext();
        if (!c || rows_.empty()) return;
        CGRect b = bounds();
        double rowHeight = b.size.height / double(rows_.size());
        // A unit is a tenth of the width whatever the row holds, and shorter rows are centred: 320
        // points wide, a unit is 32, so nine letters take 288 and start at x = 16.
        double unit = b.size.width / 10;
        for (size_t row = 0; row < rows_.size(); ++row) {
            double units = 0;
            for (const auto& key : rows_[row]) units += key.units;
            double x = (b.size.width - unit * units) / 2;
            for (const auto& key : rows_[row]) {
                CGRect r = CGRectMake(x, rowHeight * double(row), unit * key.units, rowHeight);
                x += r.size.width;
                // x has already moved on, so an untitled key leaves a gap and its neighbours keep
                // their places.
                if (key.title.empty()) continue;
                const UIFontPtr font = UIKeyboard::keyTitleFont(key.title, r.size.width, rowHeight);
                c->setFillColor(UIColor::whiteColor());
                c->beginPath();
                // The inset is taken from both keys that meet, so faces stand 5 points apart
                // across and 8 down.
                c->addRect(CGRectInset(r, 2.5, 4));
                c->fillPath();
                c->setFillColor(UIColor::blackColor());
                CGRect text = r;
                // Moves the top down by half the spare height to centre a single line; rounding
                // keeps the shift in whole points.
                text.origin.y += std::round((r.size.height - font->lineHeight()) / 2);
                c->drawText(key.title, text, font, NSLineBreakMode::Clip, NSTextAlignment::Center);
            }
        }
    }

private:
    std::vector<std::vector<UIKeyboard::Key>> rows_;
};

// Makes one key per byte, so a row must be plain ASCII: a multi-byte character would be split over
// several keys.
std::vector<UIKeyboard::Key> letters(const char* row) {
    std::vector<UIKeyboard::Key> keys;
    for (const char* p = row; *p; ++p) keys.push_back({std::string(1, *p), 1});
    return keys;
}

}  // namespace

UIKeyboard& UIKeyboard::shared() {
    static UIKeyboard keyboard;
    return keyboard;
}

// Height of the keys alone; frameInScreen adds the accessory view's height on top.
double UIKeyboard::keysHeight() {
    auto screen = UIScreen::mainScreen();
    bool landscape = UIInterfaceOrientationIsLandscape(screen->statusBarOrientation());
    bool tablet = screen->idiom() == UIUserInterfaceIdiom::Pad;
    return tablet ? (landscape ? 352 : 264) : (landscape ? 162 : 216);
}

// A hidden keyboard keeps its size but sits just below the interface, which gives the animation a
// start or an end. On a 320 × 480 portrait interface with 216-point keys and a 44-point accessory,
// shown is y = 220 and hidden y = 480, both 260 high.
CGRect UIKeyboard::frameInScreen(bool shown, double accessoryHeight) {
    CGSize interface = UIScreen::mainScreen()->interfaceBounds().size;
    double extent = keysHeight() + accessoryHeight;
    // Laid out as at the bottom of the interface, then turned into the screen's space.
    double iw = interface.width, ih = interface.height;
    return convertRectToScreen(CGRectMake(0, shown ? ih - extent : ih, iw, extent));
}

CGRect UIKeyboard::frameInUserInfo(const Value& userInfo, const char* key) {
    const Value& r = userInfo[key];
    return CGRectMake(r["x"].toDouble(), r["y"].toDouble(), r["width"].toDouble(), r["height"].toDouble());
}

// Inverse of convertRectToScreen for the same orientation; a change to one needs the matching
// change in the other. W and H are used as the unturned screen's sides, so in landscape the
// rectangle's width and height change places.
CGRect UIKeyboard::convertRectFromScreen(const CGRect& r) {
    CGRect screen = UIScreen::mainScreen()->bounds();
    double W = screen.size.width, H = screen.size.height;
    switch (UIScreen::mainScreen()->statusBarOrientation()) {
        case UIInterfaceOrientation::PortraitUpsideDown:
            return CGRectMake(W - r.origin.x - r.size.width, H - r.origin.y - r.size.height, r.size.width, r.size.height);
        case UIInterfaceOrientation::LandscapeRight:
            return CGRectMake(r.origin.y, W - r.origin.x - r.size.width, r.size.height, r.size.width);
        case UIInterfaceOrientation::LandscapeLeft:
            return CGRectMake(H - r.origin.y - r.size.height, r.origin.x, r.size.height, r.size.width);
        default:
            return r;
    }
}

// For LandscapeRight on a 320 × 480 screen, interface rectangle (0, 158, 480, 162) becomes (320 −
// 158 − 162, 0, 162, 480) = (0, 0, 162, 480): the bottom of the interface lies along the screen's
// left edge.
CGRect UIKeyboard::convertRectToScreen(const CGRect& r) {
    CGRect screen = UIScreen::mainScreen()->bounds();
    double W = screen.size.width, H = screen.size.height;
    switch (UIScreen::mainScreen()->statusBarOrientation()) {
        case UIInterfaceOrientation::PortraitUpsideDown:
            return CGRectMake(W - r.origin.x - r.size.width, H - r.origin.y - r.size.height, r.size.width, r.size.height);
        case UIInterfaceOrientation::LandscapeRight:
            return CGRectMake(W - r.origin.y - r.size.height, r.origin.x, r.size.height, r.size.width);
        case UIInterfaceOrientation::LandscapeLeft:
            return CGRectMake(r.origin.y, H - r.origin.x - r.size.width, r.size.height, r.size.width);
        default:
            return r;
    }
}

// Hidden gives the zero rectangle here, not the place below the interface that notifications
// carry.
CGRect UIKeyboard::frame() const {
    SC_ASSERT_MAIN_THREAD();
    return shown_ ? frameInScreen(true, accessory_ ? accessory_->frame().size.height : 0) : CGRectZero;
}

// Compares what the new responder wants with what is up now. A null responder, or one that wants
// no keyboard, hides it; a changed accessory view is swapped; a notification goes out only if the
// keyboard appears, disappears or changes height.
void UIKeyboard::firstResponderChanged(const std::shared_ptr<UIResponder>& now) {
    SC_ASSERT_MAIN_THREAD();
    bool wants = now && now->wantsKeyboard();
    auto accessory = wants ? keyboardAccessoryOf(now) : nullptr;
    if (wants) traits_ = keyboardTraitsOf(now);
    if (wants == shown_ && accessory == accessory_) {
        placeWindow();  // the keys of the new responder
        return;
    }
    // The old height and frame are taken before shown_ and accessory_ change, since they describe
    // where the move begins. On hiding, the new height is 0, so the end frame covers the keys
    // alone.
    double before = accessory_ ? accessory_->frame().size.height : 0;
    double after = accessory ? accessory->frame().size.height : 0;
    CGRect begin = frameInScreen(shown_, before);
    bool wasShown = shown_;
    shown_ = wants;
    // An accessory view kept by the new responder stays in the window; only a replaced or dropped
    // one is taken out.
    if (accessory_ && accessory_ != accessory) accessory_->removeFromSuperview();
    accessory_ = std::move(accessory);
    placeWindow();
    // Moving between fields with the same accessory keeps the keyboard without a word.
    if (wasShown && shown_ && before == after) return;
    post(shown_, begin, frameInScreen(shown_, after));
}

// The caller must measure frameBefore before the turn, because frame() by now answers for the new
// orientation. A turn is announced as a show, though the keyboard was already up.
void UIKeyboard::interfaceTurned(const CGRect& frameBefore) {
    SC_ASSERT_MAIN_THREAD();
    if (!shown_) return;
    placeWindow();
    post(true, frameBefore, frame());
}

// Brings the window in line with the current state and can be called repeatedly: it creates the
// window once, then only updates keys and frames. While hidden it lets go of the window.
void UIKeyboard::placeWindow() {
    if (!shown_) {
        window_.reset();
        return;
    }
    CGRect area = convertRectFromScreen(frame());
    if (!window_) {
        window_ = std::make_shared<UIWindow>(area);
        window_->setBackgroundColor(UIColor::clearColor());
        window_->setOpaque(false);
        window_->addSubview(std::make_shared<KeyboardKeysView>());
    }
    // The cast is unchecked and relies on the keys view being the window's first subview: it is
    // added at creation, and the accessory view after it.
    std::static_pointer_cast<KeyboardKeysView>(window_->subviews().front())->setTraits(traits_);
    window_->setFrame(area);
    double accessoryHeight = accessory_ ? accessory_->frame().size.height : 0;
    window_->subviews().front()->setFrame(CGRectMake(0, accessoryHeight, area.size.width, keysHeight()));
    if (accessory_) {
        // The accessory view keeps its own height and is stretched to the window's width, above
        // the keys.
        accessory_->setFrame(CGRectMake(0, 0, area.size.width, accessoryHeight));
        if (accessory_->superview().get() != window_.get()) window_->addSubview(accessory_);
    }
}

// Posts the "will" notification now and the "did" one after the animation's duration. The delayed
// call holds its own copy of the frames and its name chosen now, so a later change of state does
// not alter it.
void UIKeyboard::post(bool show, const CGRect& begin, const CGRect& end) {
    Value::Dictionary info{{UIKeyboardFrameBeginUserInfoKey, keyboardRectValue(begin)},
                           {UIKeyboardFrameEndUserInfoKey, keyboardRectValue(end)},
                           {UIKeyboardAnimationDurationUserInfoKey, Value(kAnimationDuration)},
                           {UIKeyboardAnimationCurveUserInfoKey, Value(7)}};
    auto& center = NotificationCenter::defaultCenter();
    center.post(show ? UIKeyboardWillShowNotification : UIKeyboardWillHideNotification, nullptr, Value(info));
    const char* did = show ? UIKeyboardDidShowNotification : UIKeyboardDidHideNotification;
    RunLoop::main()->postDelayed([did, info] { NotificationCenter::defaultCenter().post(did, nullptr, Value(info)); },
                                 Clock::fromSeconds(kAnimationDuration));
}

// A single character gets 40% of the row height; longer titles start at 28% and shrink a point at
// a time until they fit, stopping at 6 points even if still too wide. Rows count as at most 54
// points, so tall rows do not enlarge titles further. A 54-point row gives 22 points for a letter
// and starts a word at 15.
UIFontPtr UIKeyboard::keyTitleFont(const std::string& title, double keyWidth, double rowHeight) {
    const double base = std::min(rowHeight, 54.0);
    if (utf8Length(title) <= 1) return UIFont::systemFontOfSize(std::round(base * 0.4));
    // The key's white face is inset 2.5 points on each side; the title keeps a little more off its edges.
    const double room = keyWidth - 2 * 4.0;
    double size = std::round(base * 0.28);
    UIFontPtr font = UIFont::systemFontOfSize(size);
    while (size > 6 && sizeWithFont(title, font).width > room) font = UIFont::systemFontOfSize(--size);
    return font;
}

// The three search types share one title, and types without a case of their own fall to the plain
// return title.
std::string UIKeyboard::returnKeyTitle(UIReturnKeyType type) {
    switch (type) {
        case UIReturnKeyType::Go: return uiWord("go", "Go");
        case UIReturnKeyType::Google:
        case UIReturnKeyType::Search:
        case UIReturnKeyType::Yahoo: return uiWord("search", "Search");
        case UIReturnKeyType::Join: return uiWord("join", "Join");
        case UIReturnKeyType::Next: return uiWord("next", "Next");
        case UIReturnKeyType::Route: return uiWord("route", "Route");
        case UIReturnKeyType::Send: return uiWord("send", "Send");
        case UIReturnKeyType::Done: return uiWord("done", "Done");
        case UIReturnKeyType::EmergencyCall: return uiWord("emergency_call", "Emergency Call");
        default: return uiWord("keyboard_return", "return");
    }
}

// Widths are in tenths of the keyboard's width, and rows share its height equally, so four rows in
// 216 points are 54 high each.
std::vector<std::vector<UIKeyboard::Key>> UIKeyboard::keysFor(const UITextInputTraits& traits) {
    std::string ret = returnKeyTitle(traits.returnKeyType);
    switch (traits.keyboardType) {
        case UIKeyboardType::NumberPad:
        case UIKeyboardType::PhonePad:
        case UIKeyboardType::DecimalPad: {
            // Three keys of 10/3 units fill a row exactly.
            double third = 10.0 / 3;
            // The number pad's corner title stays empty, which drawRect leaves blank while 0 keeps
            // the middle column.
            std::string corner = traits.keyboardType == UIKeyboardType::PhonePad ? "+*#"
                                 : traits.keyboardType == UIKeyboardType::DecimalPad ? "." : "";
            return {{{"1", third}, {"2", third}, {"3", third}},
                    {{"4", third}, {"5", third}, {"6", third}},
                    {{"7", third}, {"8", third}, {"9", third}},
                    {{corner, third}, {"0", third}, {"delete", third}}};
        }
        case UIKeyboardType::NumbersAndPunctuation:
            return {letters("1234567890"), letters("-/:;()$&@\""), letters(".,?!'"),
                    {{"ABC", 2.5}, {uiWord("keyboard_space", "space"), 5}, {ret, 2.5}}};
        case UIKeyboardType::EmailAddress:
            return {letters("QWERTYUIOP"), letters("ASDFGHJKL"), letters("ZXCVBNM"),
                    {{"123", 2}, {"@", 1.5}, {uiWord("keyboard_space", "space"), 3}, {".", 1.5}, {ret, 2}}};
        case UIKeyboardType::URL:
            return {letters("QWERTYUIOP"), letters("ASDFGHJKL"), letters("ZXCVBNM"),
                    {{"123", 2}, {".", 1.5}, {"/", 1.5}, {".com", 2}, {ret, 2}}};
        default:
            return {letters("QWERTYUIOP"), letters("ASDFGHJKL"), letters("ZXCVBNM"),
                    {{"123", 2}, {uiWord("keyboard_space", "space"), 5}, {ret, 2.5}}};
    }
}

// Clears the state without posting notifications, so listeners are not told that the keyboard
// went. The accessory view is detached first, as its owner may still hold it.
void UIKeyboard::reset() {
    SC_ASSERT_MAIN_THREAD();
    shown_ = false;
    traits_ = {};
    if (accessory_) accessory_->removeFromSuperview();
    accessory_.reset();
    window_.reset();
}

}  // namespace platform

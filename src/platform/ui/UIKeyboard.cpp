#include "platform/ui/UIKeyboard.h"
#include <cmath>
#include <string>
#include "platform/Clock.h"
#include "platform/NotificationCenter.h"
#include "platform/RunLoop.h"
#include "platform/ui/CGContext.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UIWindow.h"

namespace platform {

namespace {

Value keyboardRectValue(const CGRect& r) {
    return Value(Value::Dictionary{{"x", Value(r.origin.x)}, {"y", Value(r.origin.y)},
                                   {"width", Value(r.size.width)}, {"height", Value(r.size.height)}});
}

std::shared_ptr<UIView> keyboardAccessoryOf(const std::shared_ptr<UIResponder>& responder) {
    if (auto field = std::dynamic_pointer_cast<UITextField>(responder)) return field->inputAccessoryView();
    if (auto text = std::dynamic_pointer_cast<UITextView>(responder)) return text->inputAccessoryView();
    return nullptr;
}

// The keys: three rows of letters and a row with the space bar, drawn.
class KeyboardKeysView : public UIView {
public:
    KeyboardKeysView() : UIView(CGRectZero) {
        setBackgroundColor(UIColor::colorWithRed(0.78, 0.8, 0.84));
        setUserInteractionEnabled(false);
    }
    void drawRect(const CGRect&) override {
        CGContext* c = UIGraphicsGetCurrentContext();
        if (!c) return;
        static const char* const rows[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
        CGRect b = bounds();
        double rowHeight = b.size.height / 4;
        double keyWidth = b.size.width / 10;
        auto letterFont = UIFont::systemFontOfSize(std::round(rowHeight * 0.4));
        auto wordFont = UIFont::systemFontOfSize(std::round(rowHeight * 0.28));
        auto key = [&](const CGRect& r, const std::string& title) {
            const UIFontPtr& font = title.size() > 1 ? wordFont : letterFont;
            c->setFillColor(UIColor::whiteColor());
            c->beginPath();
            c->addRect(CGRectInset(r, 2.5, 4));
            c->fillPath();
            c->setFillColor(UIColor::blackColor());
            CGRect text = r;
            text.origin.y += std::round((r.size.height - font->lineHeight()) / 2);
            c->drawText(title, text, font, NSLineBreakMode::Clip, NSTextAlignment::Center);
        };
        for (int row = 0; row < 3; ++row) {
            std::string letters = rows[row];
            double left = (b.size.width - keyWidth * double(letters.size())) / 2;
            for (size_t i = 0; i < letters.size(); ++i)
                key(CGRectMake(left + keyWidth * double(i), rowHeight * row, keyWidth, rowHeight),
                    std::string(1, letters[i]));
        }
        key(CGRectMake(keyWidth * 2.5, rowHeight * 3, keyWidth * 5, rowHeight), "space");
        key(CGRectMake(keyWidth * 7.75, rowHeight * 3, keyWidth * 2, rowHeight), "return");
    }
};

}  // namespace

UIKeyboard& UIKeyboard::shared() {
    static UIKeyboard keyboard;
    return keyboard;
}

double UIKeyboard::keysHeight() {
    auto screen = UIScreen::mainScreen();
    bool landscape = UIInterfaceOrientationIsLandscape(screen->statusBarOrientation());
    bool tablet = screen->idiom() == UIUserInterfaceIdiom::Pad;
    return tablet ? (landscape ? 352 : 264) : (landscape ? 162 : 216);
}

CGRect UIKeyboard::frameInScreen(bool shown, double accessoryHeight) {
    CGRect screen = UIScreen::mainScreen()->bounds();
    double w = screen.size.width, h = screen.size.height;
    double extent = keysHeight() + accessoryHeight;
    // Laid out as at the bottom of the interface, then turned into the screen's space.
    bool landscape = UIInterfaceOrientationIsLandscape(UIScreen::mainScreen()->statusBarOrientation());
    double iw = landscape ? h : w, ih = landscape ? w : h;
    return convertRectToScreen(CGRectMake(0, shown ? ih - extent : ih, iw, extent));
}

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

CGRect UIKeyboard::frame() const {
    return shown_ ? frameInScreen(true, accessory_ ? accessory_->frame().size.height : 0) : CGRectZero;
}

void UIKeyboard::firstResponderChanged(const std::shared_ptr<UIResponder>& now) {
    bool wants = now && now->wantsKeyboard();
    auto accessory = wants ? keyboardAccessoryOf(now) : nullptr;
    if (wants == shown_ && accessory == accessory_) return;
    double before = accessory_ ? accessory_->frame().size.height : 0;
    double after = accessory ? accessory->frame().size.height : 0;
    CGRect begin = frameInScreen(shown_, before);
    bool wasShown = shown_;
    shown_ = wants;
    if (accessory_ && accessory_ != accessory) accessory_->removeFromSuperview();
    accessory_ = std::move(accessory);
    placeWindow();
    // Moving between fields with the same accessory keeps the keyboard without a word.
    if (wasShown && shown_ && before == after) return;
    post(shown_, begin, frameInScreen(shown_, after));
}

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
    window_->setFrame(area);
    double accessoryHeight = accessory_ ? accessory_->frame().size.height : 0;
    window_->subviews().front()->setFrame(CGRectMake(0, accessoryHeight, area.size.width, keysHeight()));
    if (accessory_) {
        accessory_->setFrame(CGRectMake(0, 0, area.size.width, accessoryHeight));
        if (accessory_->superview().get() != window_.get()) window_->addSubview(accessory_);
    }
}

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

void UIKeyboard::reset() {
    shown_ = false;
    if (accessory_) accessory_->removeFromSuperview();
    accessory_.reset();
    window_.reset();
}

}  // namespace platform

#pragma once
#include <memory>
#include <string>
#include <vector>
#include "platform/Object.h"
#include "platform/ui/Geometry.h"

namespace platform {

class UIAlertView;
class UIActionSheet;
class UIBarButtonItem;
class UIImage;
class UIView;

class UIAlertViewDelegate {
public:
    virtual ~UIAlertViewDelegate() = default;
    virtual void alertViewClickedButtonAtIndex(UIAlertView&, long) {}
    virtual void alertViewWillDismissWithButtonIndex(UIAlertView&, long) {}
    virtual void alertViewDidDismissWithButtonIndex(UIAlertView&, long) {}
    virtual void alertViewCancel(UIAlertView&) {}
    virtual void willPresentAlertView(UIAlertView&) {}
    virtual void didPresentAlertView(UIAlertView&) {}
};

class UIActionSheetDelegate {
public:
    virtual ~UIActionSheetDelegate() = default;
    virtual void actionSheetClickedButtonAtIndex(UIActionSheet&, long) {}
    virtual void actionSheetWillDismissWithButtonIndex(UIActionSheet&, long) {}
    virtual void actionSheetDidDismissWithButtonIndex(UIActionSheet&, long) {}
    virtual void actionSheetCancel(UIActionSheet&) {}
};

// What alerts and action sheets share: a title, buttons with a cancel and a destructive index (-1 when none),
// and the queue of those shown. Nothing is drawn: a test or the driver reads the queue and presses a button by
// index (pressButton), which tells the delegate clicked and will-dismiss at once and did-dismiss on a later
// turn of the main loop, as the platform does after its fade. dismissWithClickedButtonIndex (in code) tells
// will-dismiss and did-dismiss but not clicked. A shown alert keeps itself alive until it is dismissed; the
// delegate is held weakly. Main thread only.
class UIAlertBase : public Object {
public:
    const std::string& title() const { return title_; }
    void setTitle(std::string title) { title_ = std::move(title); }
    // Appends a button; answers its index.
    long addButtonWithTitle(std::string title);
    long numberOfButtons() const { return static_cast<long>(buttons_.size()); }
    // The button's title, or empty for an index out of range.
    std::string buttonTitleAtIndex(long index) const;
    const std::vector<std::string>& buttonTitles() const { return buttons_; }
    long cancelButtonIndex() const { return cancel_; }
    void setCancelButtonIndex(long index) { cancel_ = index; }
    long destructiveButtonIndex() const { return destructive_; }
    void setDestructiveButtonIndex(long index) { destructive_ = index; }
    long tag() const { return tag_; }
    void setTag(long tag) { tag_ = tag; }
    bool isVisible() const { return visible_; }
    // The first button index whose title is the text, or -1.
    long indexOfButtonWithTitle(const std::string& title) const;

    // A press on the button (by a test or the driver); false when not visible or the index is out of range.
    bool pressButton(long index);
    void dismissWithClickedButtonIndex(long index, bool animated);

    // The alerts and action sheets shown now, in the order they were shown; the last is on top.
    static std::vector<std::shared_ptr<UIAlertBase>> shownAlerts();
    static std::shared_ptr<UIAlertBase> topAlert();
    // Everything that was ever shown, oldest first (tests read it; clearHistory empties it).
    struct Record {
        std::string kind;  // "alert" or "actionSheet"
        std::string title, message;
        std::vector<std::string> buttons;
        long cancelIndex = -1, destructiveIndex = -1;
        long pressedIndex = -1;  // -1 until a button was pressed or the alert dismissed
    };
    static const std::vector<Record>& history();
    static void clearHistory();
    // Dismisses every shown alert without telling the delegates (tests).
    static void dismissAllSilently();

    // The alert's box as a view, made on first use and sized to what it shows (270 points wide; an alert of
    // no buttons leaves 56 points at the bottom for a view its delegate adds, a spinner say). It draws the
    // title, the message and the buttons in the dark look (white on deep blue, so a white spinner shows); subviews added to it are drawn with it. Pictures only: nothing
    // in it is touched.
    std::shared_ptr<UIView> view();
    // A picture of the view (a window) with the keyboard, when shown, and the alert on top over it, centred on a
    // dimmed screen (the alerts under it are hidden until it goes); the plain picture of the view when there is
    // neither. Scale 0: the main screen's.
    static std::shared_ptr<const UIImage> snapshotWithShownAlerts(UIView& under, double scale = 0);
    // What the box shows a person, as its drawing draws it over the key window (drawn first when what it shows
    // changed): the title, the message as cut to the room it has, the buttons, each as far as it is drawn whole
    // (a cut one with its ellipsis); blank ones left out. What the driver reads of an alert.
    std::vector<std::string> textsAsDrawn();
    // The message the box shows (alerts have one).
    virtual std::string boxMessage() const { return {}; }

protected:
    void showAlert(const std::string& kind, const std::string& message);
    virtual void clicked(long) {}
    virtual void willDismiss(long) {}
    virtual void didDismiss(long) {}
    virtual void cancelled() {}

private:
    void finish(long index, bool pressed, bool animated);
    std::string title_;
    std::vector<std::string> buttons_;
    long cancel_ = -1, destructive_ = -1;
    long tag_ = 0;
    bool visible_ = false;
    size_t record_ = 0;
    std::shared_ptr<UIAlertBase> keepAlive_;
    std::shared_ptr<UIView> view_;
};

enum class UIAlertViewStyle : int { Default = 0, SecureTextInput = 1, PlainTextInput = 2, LoginAndPasswordInput = 3 };

// An alert: title, message, a cancel button (index 0 when given) and other buttons after it.
class UIAlertView : public UIAlertBase {
public:
    UIAlertView() = default;
    UIAlertView(std::string title, std::string message, std::shared_ptr<UIAlertViewDelegate> delegate,
                const std::string& cancelButtonTitle, const std::vector<std::string>& otherButtonTitles = {});
    const std::string& message() const { return message_; }
    std::string boxMessage() const override { return message_; }
    void setMessage(std::string message) { message_ = std::move(message); }
    void setDelegate(const std::shared_ptr<UIAlertViewDelegate>& delegate) { delegate_ = delegate; }
    std::shared_ptr<UIAlertViewDelegate> delegate() const { return delegate_.lock(); }
    UIAlertViewStyle alertViewStyle() const { return style_; }
    void setAlertViewStyle(UIAlertViewStyle style) { style_ = style; }
    // The texts of the input fields of the text-input styles (set by a test or the driver before a press).
    std::string textFieldAtIndex(size_t index) const { return index < fields_.size() ? fields_[index] : std::string(); }
    void setTextFieldAtIndex(size_t index, std::string text);
    void show();

protected:
    void clicked(long index) override;
    void willDismiss(long index) override;
    void didDismiss(long index) override;
    void cancelled() override;

private:
    std::string message_;
    std::weak_ptr<UIAlertViewDelegate> delegate_;
    UIAlertViewStyle style_ = UIAlertViewStyle::Default;
    std::vector<std::string> fields_;
};

// An action sheet: title, then the destructive button (index 0 when given), the other buttons and the cancel
// button last. Where it was shown from is recorded (a view, a tab bar, a toolbar, a rectangle, a bar item).
class UIActionSheet : public UIAlertBase {
public:
    UIActionSheet() = default;
    UIActionSheet(std::string title, std::shared_ptr<UIActionSheetDelegate> delegate, const std::string& cancelButtonTitle,
                  const std::string& destructiveButtonTitle, const std::vector<std::string>& otherButtonTitles = {});
    void setDelegate(const std::shared_ptr<UIActionSheetDelegate>& delegate) { delegate_ = delegate; }
    std::shared_ptr<UIActionSheetDelegate> delegate() const { return delegate_.lock(); }

    void showInView(const std::shared_ptr<UIView>& view);
    void showFromTabBar(const std::shared_ptr<UIView>& tabBar);
    void showFromToolbar(const std::shared_ptr<UIView>& toolbar);
    void showFromRect(const CGRect& rect, const std::shared_ptr<UIView>& view, bool animated);
    void showFromBarButtonItem(const std::shared_ptr<UIBarButtonItem>& item, bool animated);
    // "view", "tabBar", "toolbar", "rect" or "barButtonItem".
    const std::string& shownFrom() const { return shownFrom_; }
    std::shared_ptr<UIView> shownInView() const { return shownIn_.lock(); }

protected:
    void clicked(long index) override;
    void willDismiss(long index) override;
    void didDismiss(long index) override;
    void cancelled() override;

private:
    void showFrom(const std::string& kind, const std::shared_ptr<UIView>& view);
    std::weak_ptr<UIActionSheetDelegate> delegate_;
    std::string shownFrom_;
    std::weak_ptr<UIView> shownIn_;
};

}  // namespace platform

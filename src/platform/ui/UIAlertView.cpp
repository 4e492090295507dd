#include "platform/ui/UIAlertView.h"
#include <algorithm>
#include "platform/RunLoop.h"
#include "platform/ui/UIBarItems.h"
#include "platform/ui/UIView.h"
#include "platform/ThreadChecker.h"

namespace platform {

namespace {
std::vector<std::shared_ptr<UIAlertBase>>& queue() {
    static std::vector<std::shared_ptr<UIAlertBase>> q;
    return q;
}
std::vector<UIAlertBase::Record>& records() {
    static std::vector<UIAlertBase::Record> r;
    return r;
}
}  // namespace

long UIAlertBase::addButtonWithTitle(std::string title) {
    buttons_.push_back(std::move(title));
    return static_cast<long>(buttons_.size()) - 1;
}

std::string UIAlertBase::buttonTitleAtIndex(long index) const {
    return index >= 0 && index < numberOfButtons() ? buttons_[index] : std::string();
}

long UIAlertBase::indexOfButtonWithTitle(const std::string& title) const {
    auto it = std::find(buttons_.begin(), buttons_.end(), title);
    return it == buttons_.end() ? -1 : static_cast<long>(it - buttons_.begin());
}

void UIAlertBase::showAlert(const std::string& kind, const std::string& message) {
    SC_ASSERT_MAIN_THREAD();
    if (visible_) return;
    visible_ = true;
    keepAlive_ = std::static_pointer_cast<UIAlertBase>(shared_from_this());
    queue().push_back(keepAlive_);
    records().push_back(Record{kind, title_, message, buttons_, cancel_, destructive_, -1});
    record_ = records().size() - 1;
}

bool UIAlertBase::pressButton(long index) {
    if (!visible_ || index < 0 || index >= numberOfButtons()) return false;
    finish(index, true, true);
    return true;
}

void UIAlertBase::dismissWithClickedButtonIndex(long index, bool animated) {
    if (!visible_) return;
    finish(index, false, animated);
}

void UIAlertBase::finish(long index, bool pressed, bool animated) {
    SC_ASSERT_MAIN_THREAD();
    auto self = keepAlive_;
    visible_ = false;
    auto& q = queue();
    q.erase(std::remove(q.begin(), q.end(), self), q.end());
    if (record_ < records().size()) records()[record_].pressedIndex = index;
    if (pressed) clicked(index);
    willDismiss(index);
    keepAlive_.reset();
    auto done = [self, index] { self->didDismiss(index); };
    // The did-dismiss call comes after the fade, always on a later turn.
    RunLoop::main()->postDelayed(done, Clock::fromSeconds(animated ? 0.2 : 0));
}

std::vector<std::shared_ptr<UIAlertBase>> UIAlertBase::shownAlerts() { return queue(); }

std::shared_ptr<UIAlertBase> UIAlertBase::topAlert() { return queue().empty() ? nullptr : queue().back(); }

const std::vector<UIAlertBase::Record>& UIAlertBase::history() { return records(); }

void UIAlertBase::clearHistory() { records().clear(); }

void UIAlertBase::dismissAllSilently() {
    auto all = std::move(queue());
    queue().clear();
    for (auto& a : all) {
        a->visible_ = false;
        a->keepAlive_.reset();
    }
}

// ---- UIAlertView

UIAlertView::UIAlertView(std::string title, std::string message, std::shared_ptr<UIAlertViewDelegate> delegate,
                         const std::string& cancelButtonTitle, const std::vector<std::string>& otherButtonTitles)
    : message_(std::move(message)), delegate_(delegate) {
    setTitle(std::move(title));
    if (!cancelButtonTitle.empty()) setCancelButtonIndex(addButtonWithTitle(cancelButtonTitle));
    for (auto& t : otherButtonTitles) addButtonWithTitle(t);
}

void UIAlertView::setTextFieldAtIndex(size_t index, std::string text) {
    if (fields_.size() <= index) fields_.resize(index + 1);
    fields_[index] = std::move(text);
}

void UIAlertView::show() {
    if (isVisible()) return;
    if (auto d = delegate()) d->willPresentAlertView(*this);
    showAlert("alert", message_);
    if (auto d = delegate()) d->didPresentAlertView(*this);
}

void UIAlertView::clicked(long index) {
    if (auto d = delegate()) d->alertViewClickedButtonAtIndex(*this, index);
}
void UIAlertView::willDismiss(long index) {
    if (auto d = delegate()) d->alertViewWillDismissWithButtonIndex(*this, index);
}
void UIAlertView::didDismiss(long index) {
    if (auto d = delegate()) d->alertViewDidDismissWithButtonIndex(*this, index);
}
void UIAlertView::cancelled() {
    if (auto d = delegate()) d->alertViewCancel(*this);
}

// ---- UIActionSheet

UIActionSheet::UIActionSheet(std::string title, std::shared_ptr<UIActionSheetDelegate> delegate,
                             const std::string& cancelButtonTitle, const std::string& destructiveButtonTitle,
                             const std::vector<std::string>& otherButtonTitles)
    : delegate_(delegate) {
    setTitle(std::move(title));
    if (!destructiveButtonTitle.empty()) setDestructiveButtonIndex(addButtonWithTitle(destructiveButtonTitle));
    for (auto& t : otherButtonTitles) addButtonWithTitle(t);
    if (!cancelButtonTitle.empty()) setCancelButtonIndex(addButtonWithTitle(cancelButtonTitle));
}

void UIActionSheet::showFrom(const std::string& kind, const std::shared_ptr<UIView>& view) {
    if (isVisible()) return;
    shownFrom_ = kind;
    shownIn_ = view;
    showAlert("actionSheet", "");
}

void UIActionSheet::showInView(const std::shared_ptr<UIView>& view) { showFrom("view", view); }
void UIActionSheet::showFromTabBar(const std::shared_ptr<UIView>& tabBar) { showFrom("tabBar", tabBar); }
void UIActionSheet::showFromToolbar(const std::shared_ptr<UIView>& toolbar) { showFrom("toolbar", toolbar); }
void UIActionSheet::showFromRect(const CGRect&, const std::shared_ptr<UIView>& view, bool) { showFrom("rect", view); }
void UIActionSheet::showFromBarButtonItem(const std::shared_ptr<UIBarButtonItem>& item, bool) {
    showFrom("barButtonItem", item ? item->view() : nullptr);
}

void UIActionSheet::clicked(long index) {
    if (auto d = delegate()) d->actionSheetClickedButtonAtIndex(*this, index);
}
void UIActionSheet::willDismiss(long index) {
    if (auto d = delegate()) d->actionSheetWillDismissWithButtonIndex(*this, index);
}
void UIActionSheet::didDismiss(long index) {
    if (auto d = delegate()) d->actionSheetDidDismissWithButtonIndex(*this, index);
}
void UIActionSheet::cancelled() {
    if (auto d = delegate()) d->actionSheetCancel(*this);
}

}  // namespace platform

/*
 * Maps button indices to actions for an alert and for an action sheet, which work alike. The index
 * the platform returns for a new button is the key in actionLookup_, and the dismissal report
 * brings it back to find the action through the shared invoke helper. The table comes into being
 * with the first registration, together with the delegate.
 */
#include "toolkit/ZDRAlertView.h"
#include "platform/Exception.h"

namespace {
bool invoke(std::optional<std::map<long, ZDRAlertAction>>& lookup, long index) {
    if (!lookup) return false;
    auto it = lookup->find(index);
    // A button registered with an empty function counts as having no action; calling it would
    // throw std::bad_function_call.
    if (it == lookup->end() || !it->second) return false;
    auto action = it->second;  // the action may change the table
    action();
    return true;
}
}  // namespace

// ---- ZDRAlertView

ZDRAlertView::ZDRAlertView(std::string title, std::string message) {
    setTitle(std::move(title));
    setMessage(std::move(message));
}

long ZDRAlertView::addCancelButtonWithTitle(std::string title) {
    // No action is registered here, so this button neither creates the table nor changes the
    // delegate, and its dismissal runs nothing.
    long index = platform::UIAlertView::addButtonWithTitle(std::move(title));
    setCancelButtonIndex(index);
    return index;
}

long ZDRAlertView::addButtonWithTitle(std::string title, ZDRAlertAction action) {
    long index = platform::UIAlertView::addButtonWithTitle(std::move(title));
    setAction(std::move(action), index);
    return index;
}

long ZDRAlertView::addCancelButtonWithTitle(std::string title, ZDRAlertAction action) {
    // The same index serves as key of the action and as cancel index, so a cancelling dismissal
    // finds its action: added after one other button, both are 1.
    long index = addButtonWithTitle(std::move(title), std::move(action));
    setCancelButtonIndex(index);
    return index;
}

void ZDRAlertView::setAction(ZDRAlertAction action, long buttonIndex) {
    // This cannot happen in the constructor, because shared_from_this needs an owning shared_ptr.
    // Later registrations leave the delegate alone, so one set by other code in between stays.
    if (!actionLookup_) {
        actionLookup_.emplace();
        // The aliasing constructor shares ownership of the whole object while pointing at its
        // delegate base.
        setDelegate(std::shared_ptr<platform::UIAlertViewDelegate>(shared_from_this(), this));
    }
    (*actionLookup_)[buttonIndex] = std::move(action);
}

bool ZDRAlertView::invokeActionForButtonIndex(long buttonIndex) { return invoke(actionLookup_, buttonIndex); }

void ZDRAlertView::alertViewDidDismissWithButtonIndex(platform::UIAlertView& alertView, long buttonIndex) {
    if (&alertView != this)
        throw platform::Exception(platform::kInternalInconsistencyException, "ZDRAlertView can only be the delegate of itself.");
    invokeActionForButtonIndex(buttonIndex);
}

// ---- ZDRActionSheet

ZDRActionSheet::ZDRActionSheet(std::string title, int style) : style_(style) { setTitle(std::move(title)); }

long ZDRActionSheet::addCancelButtonWithTitle(std::string title) {
    long index = platform::UIActionSheet::addButtonWithTitle(std::move(title));
    setCancelButtonIndex(index);
    return index;
}

long ZDRActionSheet::addButtonWithTitle(std::string title, ZDRAlertAction action) {
    long index = platform::UIActionSheet::addButtonWithTitle(std::move(title));
    setAction(std::move(action), index);
    return index;
}

long ZDRActionSheet::addCancelButtonWithTitle(std::string title, ZDRAlertAction action) {
    long index = addButtonWithTitle(std::move(title), std::move(action));
    setCancelButtonIndex(index);
    return index;
}

long ZDRActionSheet::addDestructiveButtonWithTitle(std::string title, ZDRAlertAction action) {
    long index = addButtonWithTitle(std::move(title), std::move(action));
    setDestructiveButtonIndex(index);
    return index;
}

void ZDRActionSheet::setAction(ZDRAlertAction action, long buttonIndex) {
    // As for the alert, the first action creates the table and installs the sheet as its own
    // delegate, replacing one set earlier.
    if (!actionLookup_) {
        actionLookup_.emplace();
        setDelegate(std::shared_ptr<platform::UIActionSheetDelegate>(shared_from_this(), this));
    }
    (*actionLookup_)[buttonIndex] = std::move(action);
}

bool ZDRActionSheet::invokeActionForButtonIndex(long buttonIndex) { return invoke(actionLookup_, buttonIndex); }

void ZDRActionSheet::actionSheetDidDismissWithButtonIndex(platform::UIActionSheet& actionSheet, long buttonIndex) {
    if (&actionSheet != this)
        throw platform::Exception(platform::kInternalInconsistencyException,
                                  "ZDRActionSheet can only be the delegate of itself.");
    invokeActionForButtonIndex(buttonIndex);
}

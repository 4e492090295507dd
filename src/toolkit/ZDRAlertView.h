#pragma once
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include "platform/ui/UIAlertView.h"

// An alert and an action sheet that keep an action per button. Registering the first action makes the view its
// own delegate (held weakly by itself, so nothing leaks); when a button dismisses the view, the action of that
// button runs. A dismissal report naming another view is a programming error
// (NSInternalInconsistencyException "ZDRAlertView can only be the delegate of itself."). Made with make_shared.
// Main thread only.
using ZDRAlertAction = std::function<void()>;

class ZDRAlertView : public platform::UIAlertView, public platform::UIAlertViewDelegate {
public:
    ZDRAlertView(std::string title, std::string message);

    long addCancelButtonWithTitle(std::string title);
    long addButtonWithTitle(std::string title, ZDRAlertAction action);
    long addCancelButtonWithTitle(std::string title, ZDRAlertAction action);
    void setAction(ZDRAlertAction action, long buttonIndex);
    // Runs the button's action: false when it has none.
    bool invokeActionForButtonIndex(long buttonIndex);
    bool hasActionLookup() const { return actionLookup_.has_value(); }

    void alertViewDidDismissWithButtonIndex(platform::UIAlertView& alertView, long buttonIndex) override;

private:
    using platform::UIAlertView::addButtonWithTitle;
    std::optional<std::map<long, ZDRAlertAction>> actionLookup_;
};

class ZDRActionSheet : public platform::UIActionSheet, public platform::UIActionSheetDelegate {
public:
    // Styles as the platform numbers them (0 automatic, 1 default, 2 black translucent, 3 black opaque).
    ZDRActionSheet(std::string title, int style);

    int actionSheetStyle() const { return style_; }
    long addCancelButtonWithTitle(std::string title);
    long addButtonWithTitle(std::string title, ZDRAlertAction action);
    long addCancelButtonWithTitle(std::string title, ZDRAlertAction action);
    long addDestructiveButtonWithTitle(std::string title, ZDRAlertAction action);
    void setAction(ZDRAlertAction action, long buttonIndex);
    bool invokeActionForButtonIndex(long buttonIndex);
    bool hasActionLookup() const { return actionLookup_.has_value(); }

    void actionSheetDidDismissWithButtonIndex(platform::UIActionSheet& actionSheet, long buttonIndex) override;

private:
    using platform::UIActionSheet::addButtonWithTitle;
    int style_;
    std::optional<std::map<long, ZDRAlertAction>> actionLookup_;
};

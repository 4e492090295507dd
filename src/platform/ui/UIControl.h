#pragma once
#include <functional>
#include <string>
#include <vector>
#include "platform/ui/UIView.h"

namespace platform {

// Control events, as the platform numbers them.
enum UIControlEvents : unsigned {
    UIControlEventTouchDown = 1 << 0,
    UIControlEventTouchDownRepeat = 1 << 1,
    UIControlEventTouchDragInside = 1 << 2,
    UIControlEventTouchDragOutside = 1 << 3,
    UIControlEventTouchDragEnter = 1 << 4,
    UIControlEventTouchDragExit = 1 << 5,
    UIControlEventTouchUpInside = 1 << 6,
    UIControlEventTouchUpOutside = 1 << 7,
    UIControlEventTouchCancel = 1 << 8,
    UIControlEventValueChanged = 1 << 12,
    UIControlEventEditingDidBegin = 1 << 16,
    UIControlEventEditingChanged = 1 << 17,
    UIControlEventEditingDidEnd = 1 << 18,
    UIControlEventEditingDidEndOnExit = 1 << 19,
    UIControlEventAllTouchEvents = 0x00000FFF,
    UIControlEventAllEditingEvents = 0x000F0000,
    UIControlEventAllEvents = 0xFFFFFFFF,
};

// Control states (bits), as the platform numbers them.
enum UIControlState : unsigned {
    UIControlStateNormal = 0,
    UIControlStateHighlighted = 1 << 0,
    UIControlStateDisabled = 1 << 1,
    UIControlStateSelected = 1 << 2,
};

enum class UIControlContentHorizontalAlignment : int { Center = 0, Left = 1, Right = 2, Fill = 3 };
enum class UIControlContentVerticalAlignment : int { Center = 0, Top = 1, Bottom = 2, Fill = 3 };

// A view that turns touches into control events and sends them to its targets' actions. A touch that goes down
// on the control highlights it and sends touch-down; moving it sends drag inside/outside (and enter/exit), the
// control counting as "inside" within kTouchSlop points around its bounds; lifting it sends touch-up inside or
// outside; a cancelled touch sends touch-cancel. Subclasses track touches through the four tracking hooks and
// send value-changed and the editing events themselves. A disabled control takes no touches. Main thread only.
class UIControl : public UIView {
public:
    using Action = std::function<void(UIControl& sender, const UIEvent* event)>;
    explicit UIControl(const CGRect& frame = CGRectZero);

    // The target identifies the action for removal (it may be null); actions run in the order they were added.
    void addTarget(const void* target, Action action, unsigned events);
    // Removes the target's actions for the events; a null target removes every action for them.
    void removeTarget(const void* target, unsigned events);
    // The events that have at least one action.
    unsigned allControlEvents() const;
    void sendActionsForControlEvents(unsigned events, const UIEvent* event = nullptr);

    bool isEnabled() const { return enabled_; }
    virtual void setEnabled(bool enabled);
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted);
    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected);
    unsigned state() const;
    bool isTracking() const { return tracking_; }
    bool isTouchInside() const { return touchInside_; }
    UIControlContentHorizontalAlignment contentHorizontalAlignment() const { return horizontalAlignment_; }
    void setContentHorizontalAlignment(UIControlContentHorizontalAlignment a);
    UIControlContentVerticalAlignment contentVerticalAlignment() const { return verticalAlignment_; }
    void setContentVerticalAlignment(UIControlContentVerticalAlignment a);

    // The tracking hooks; begin and continue answer whether tracking goes on.
    virtual bool beginTrackingWithTouch(const UITouch& touch, const UIEvent* event);
    virtual bool continueTrackingWithTouch(const UITouch& touch, const UIEvent* event);
    virtual void endTrackingWithTouch(const UITouch& touch, const UIEvent* event);
    virtual void cancelTrackingWithEvent(const UIEvent* event);

    void touchesBegan(const UITouchSet& touches, const UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, const UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, const UIEvent* event) override;
    void touchesCancelled(const UITouchSet& touches, const UIEvent* event) override;
    std::shared_ptr<UIView> hitTest(CGPoint point, const UIEvent* event) override;

    static constexpr double kTouchSlop = 70;

protected:
    // Called when the enabled, highlighted or selected state changed.
    virtual void stateDidChange() { setNeedsDisplay(); }
    bool touchIsInside(const UITouch& touch) const;

private:
    struct Target {
        const void* target;
        Action action;
        unsigned events;
    };
    std::vector<Target> targets_;
    bool enabled_ = true, highlighted_ = false, selected_ = false;
    bool tracking_ = false, touchInside_ = false;
    std::shared_ptr<UITouch> touch_;
    UIControlContentHorizontalAlignment horizontalAlignment_ = UIControlContentHorizontalAlignment::Center;
    UIControlContentVerticalAlignment verticalAlignment_ = UIControlContentVerticalAlignment::Center;
};

}  // namespace platform

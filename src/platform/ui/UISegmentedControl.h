#pragma once
#include <string>
#include <vector>
#include "platform/ui/UIControl.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UIImage.h"

namespace platform {

enum class UISegmentedControlStyle : int { Plain = 0, Bordered = 1, Bar = 2, Bezeled = 3 };

// What every segmented control takes when it sets nothing of its own, as the application sets it once at
// launch: the tint and the title text of the normal state (colour and font). Unset entries keep the control's
// own look. Read when a control draws, so a change shows at the next draw. Main thread only.
struct UISegmentedControlAppearance {
    UIColorPtr tintColor;
    UIColorPtr normalTextColor;
    UIFontPtr normalFont;
};

// A row of segments (titles or images). Lifting a touch inside a segment selects it and sends value-changed when
// the selection changed; a momentary control shows the touched segment only while it is touched and keeps no
// selection, but still sends value-changed with the segment as selectedSegmentIndex during the actions. Segments
// share the width unless given widths of their own.
class UISegmentedControl : public UIControl {
public:
    static constexpr long kNoSegment = -1;
    explicit UISegmentedControl(std::vector<std::string> titles = {});

    long numberOfSegments() const { return long(segments_.size()); }
    void insertSegmentWithTitle(const std::string& title, long index, bool animated = false);
    void insertSegmentWithImage(UIImagePtr image, long index, bool animated = false);
    void removeSegmentAtIndex(long index, bool animated = false);
    void removeAllSegments();
    void setTitle(const std::string& title, long segment);
    std::string titleForSegmentAtIndex(long segment) const;
    void setImage(UIImagePtr image, long segment);
    UIImagePtr imageForSegmentAtIndex(long segment) const;
    void setWidth(double width, long segment);
    double widthForSegmentAtIndex(long segment) const;
    void setEnabled(bool enabled, long segment);
    bool isEnabledForSegmentAtIndex(long segment) const;
    using UIControl::setEnabled;

    long selectedSegmentIndex() const { return selected_; }
    // Programmatic selection sends no action.
    void setSelectedSegmentIndex(long index);
    bool isMomentary() const { return momentary_; }
    void setMomentary(bool momentary) { momentary_ = momentary; }
    UISegmentedControlStyle segmentedControlStyle() const { return style_; }
    void setSegmentedControlStyle(UISegmentedControlStyle style);
    // The control's own tint, else the appearance's, else the platform's blue.
    UIColorPtr tintColor() const;
    void setTintColor(UIColorPtr color);
    // The shared appearance; resetAppearance() clears it (tests).
    static UISegmentedControlAppearance& appearance();
    static void resetAppearance();

    // The segment under a point of the control's coordinates (kNoSegment outside).
    long segmentAtPoint(CGPoint point) const;
    CGRect rectForSegment(long segment) const;

    CGSize sizeThatFits(CGSize size) const override;
    void drawRect(const CGRect& rect) override;
    bool beginTrackingWithTouch(const UITouch& touch, const UIEvent* event) override;
    bool continueTrackingWithTouch(const UITouch& touch, const UIEvent* event) override;
    void endTrackingWithTouch(const UITouch& touch, const UIEvent* event) override;
    void cancelTrackingWithEvent(const UIEvent* event) override;

private:
    struct Segment {
        std::string title;
        UIImagePtr image;
        double width = 0;  // 0: a share of the free width
        bool enabled = true;
    };
    std::vector<Segment> segments_;
    long selected_ = kNoSegment;
    long touched_ = kNoSegment;
    bool momentary_ = false;
    UISegmentedControlStyle style_ = UISegmentedControlStyle::Plain;
    UIColorPtr tint_;
};

// An on/off switch; a tap toggles it and sends value-changed. Its size is fixed.
class UISwitch : public UIControl {
public:
    explicit UISwitch(const CGRect& frame = CGRectZero);
    bool isOn() const { return on_; }
    // Sends no action.
    void setOn(bool on) { setOn(on, false); }
    void setOn(bool on, bool animated);
    UIColorPtr onTintColor() const;
    void setOnTintColor(UIColorPtr color);

    static constexpr double kWidth = 79, kHeight = 27;
    void setFrame(const CGRect& frame) override;
    CGSize sizeThatFits(CGSize) const override { return {kWidth, kHeight}; }
    void drawRect(const CGRect& rect) override;
    void endTrackingWithTouch(const UITouch& touch, const UIEvent* event) override;

private:
    bool on_ = false;
    UIColorPtr onTint_;
};

}  // namespace platform

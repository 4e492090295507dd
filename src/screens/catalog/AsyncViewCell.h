#pragma once
#include <cstdint>
#include <memory>
#include "platform/Mutex.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIGestureRecognizer.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UIView.h"

class AggregateObject;

// A framed, tappable box bound to an aggregate: the tablet article detail's boxes (availability and the like).
// It fills and strokes a border rectangle in the catalogue's detail colours ("articleDetailBackground", and
// "selectedCellBackground" while a finger is down), with frame lines on the sides of its border mask (1 top,
// 2 bottom, 4 left, 8 right); a side without a line has its stroke pushed outside the box. An optional arrow
// accessory sits at the right edge; subclasses put their content into contentView and react to viewTapped.
//
// The box has a touch flag of its own (isUserInteractionEnabled / setIsUserInteractionEnabled), apart from the
// view's standard one that hit testing reads: a box with the flag off still receives touches but neither
// shows the pressed look nor reacts to taps.
//
// A press recogniser without delay gives the pressed look; a tap recogniser beside it (both see the same
// touches) calls viewTapped. Binding an aggregate runs under the box's lock; everything else on the main thread.
// Owned by the screen that shows it.
class AsyncViewCell : public platform::UIView {
public:
    enum Border : int32_t { kBorderTop = 1, kBorderBottom = 2, kBorderLeft = 4, kBorderRight = 8 };
    static constexpr double kAccessorySide = 20;

    explicit AsyncViewCell(const platform::CGRect& frame = platform::CGRectZero);
    ~AsyncViewCell() override;

    std::shared_ptr<AggregateObject> aggObject() const;
    // Binds the object; a different one replaces the old and the content is brought up to date.
    virtual void setAggObject(std::shared_ptr<AggregateObject> object);

    // 0 normal, 1 pressed.
    uint32_t state() const { return state_; }
    bool isUserInteractionEnabled() const { return isUserInteractionEnabled_; }
    // Turning the flag off while the box is pressed returns it to its normal look at once.
    void setIsUserInteractionEnabled(bool enabled);
    bool showAccessoryView() const { return showAccessoryView_; }
    void setShowAccessoryView(bool show);
    int32_t borders() const { return borders_; }
    // The border rectangle for the mask: see the class comment.
    void setBorders(int32_t borders);
    const platform::CGRect& borderRect() const { return borderRect_; }
    double borderWidth() const { return borderWidth_; }

    const std::shared_ptr<platform::UIView>& contentView() const { return contentView_; }
    const std::shared_ptr<platform::UIImageView>& accessoryView() const { return accessoryView_; }
    const std::shared_ptr<platform::UILongPressGestureRecognizer>& pressRecognizer() const { return press_; }

    // The border rectangle of a box: the bounds inset by half the line width, each side without a line moved
    // outward by the width.
    static platform::CGRect borderRectFor(const platform::CGRect& bounds, int32_t borders, double width);

    // The press recogniser's action: pressed while it has begun or changed.
    void viewPressed(platform::UIGestureRecognizer& recognizer);
    // Hooks for subclasses; nothing here.
    virtual void viewTapped() {}
    virtual void updateContentView(platform::UIView& contentView) { (void)contentView; }

    // Attaches the recognisers (also done when the box gets a superview).
    void attachRecognizers();

    void didMoveToSuperview() override;
    void setFrame(const platform::CGRect& frame) override;
    void layoutSubviews() override;
    void drawRect(const platform::CGRect& rect) override;
    std::string className() const override { return "AsyncViewCell"; }

protected:
    // The state changed: redraw.
    void stateChanged() { setNeedsDisplay(); }

private:
    mutable platform::Mutex lock_;
    std::shared_ptr<AggregateObject> aggObject_ SC_GUARDED_BY(lock_);
    uint32_t state_ = 0;
    bool isUserInteractionEnabled_ = true;
    bool showAccessoryView_ = true;
    int32_t borders_ = 0;
    platform::CGRect borderRect_ = platform::CGRectZero;
    double borderWidth_ = 0;
    platform::UIColorPtr borderColor_, bgColor_, bgHighlightedColor_;
    std::shared_ptr<platform::UIView> contentView_;
    std::shared_ptr<platform::UIImageView> accessoryView_;
    std::shared_ptr<platform::UILongPressGestureRecognizer> press_;
    std::shared_ptr<platform::UITapGestureRecognizer> tap_;
};

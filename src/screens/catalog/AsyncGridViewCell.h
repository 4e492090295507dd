#pragma once
#include <atomic>
#include <memory>
#include <vector>
#include "model/AggregateObject.h"
#include "platform/ui/UIGestureRecognizer.h"
#include "platform/ui/UIImage.h"
#include "toolkit/AsyncImage.h"
#include "toolkit/FastDrawingTableViewCell.h"

// What a grid row cell tells the swipe grid screen that owns it; every message optional.
class AsyncGridViewDelegate {
public:
    virtual ~AsyncGridViewDelegate() = default;
};

// A table row holding one grid row of catalogue objects (up to six departments or five articles) with their
// icon loaders, drawn in one pass by a subclass (its hooks are empty here), and telling a sideways swipe of a
// finger over it: the first move in a touch that is at least 12 points sideways and more than five times as far
// sideways as up or down posts "gestureDidSwipeRight" or "gestureDidSwipeLeft" (object: the cell), once per
// touch. Other touches go on to the next responder, so the table scrolls as usual. The cell never looks selected
// or highlighted. Main thread only; loader answers are brought there first.
class AsyncGridViewCell : public FastDrawingTableViewCell, public AsyncImageDelegate {
public:
    static constexpr const char* kSwipeRight = "gestureDidSwipeRight";
    static constexpr const char* kSwipeLeft = "gestureDidSwipeLeft";
    static constexpr double kMinimumDistance = 12;
    static constexpr double kSidewaysFactor = 5;

    explicit AsyncGridViewCell(platform::UITableViewCellStyle style = platform::UITableViewCellStyle::Default,
                               std::string reuseIdentifier = {});
    ~AsyncGridViewCell() override;

    // Whether a move of dx sideways and dy up or down is a swipe of a grid row.
    static bool isSwipe(double dx, double dy);

    // The cell becomes every loader's delegate; loaders that hold their picture already are shown at once.
    void setImages(std::vector<std::shared_ptr<AsyncImage>> images);
    const std::vector<std::shared_ptr<AsyncImage>>& images() const { return images_; }
    const std::vector<std::shared_ptr<AggregateObject>>& aggObjects() const { return aggObjects_; }
    void setAggObjects(std::vector<std::shared_ptr<AggregateObject>> objects) { aggObjects_ = std::move(objects); }
    std::shared_ptr<AsyncGridViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::weak_ptr<AsyncGridViewDelegate>& delegate) { delegate_ = delegate; }
    const platform::UIImagePtr& backgroundImageTop() const { return backgroundImageTop_; }
    void setBackgroundImageTop(platform::UIImagePtr image) { backgroundImageTop_ = std::move(image); }
    const platform::UIImagePtr& backgroundImageBottom() const { return backgroundImageBottom_; }
    void setBackgroundImageBottom(platform::UIImagePtr image) { backgroundImageBottom_ = std::move(image); }
    bool isLastRow() const { return isLastRow_; }
    void setIsLastRow(bool last) { isLastRow_ = last; }
    bool needsReload() const { return needsReload_; }
    void setNeedsReload(bool reload) { needsReload_ = reload; }

    // ---- Hooks of the subclass that draws the row (empty or zero here)
    virtual void reloadImage(AsyncImage& loader);
    virtual platform::CGRect imageRectForIndex(long index) const;
    virtual platform::CGRect textRectForIndex(long index) const;
    virtual void drawBackground(platform::CGContext* context, const platform::CGRect& bounds, bool highlighted);
    void drawContentView(const platform::CGRect& rect, bool highlighted) override;

    // ---- AsyncImageDelegate
    void didLoadImage(const platform::UIImagePtr& image, uint32_t id, AsyncImage& loader) override;
    void didFailLoadImageWithId(uint32_t id, const platform::ErrorPtr& error, AsyncImage& loader) override;

    void prepareForReuse() override;
    void setHighlighted(bool highlighted, bool animated) override;
    void setSelected(bool selected, bool animated) override;

    // ---- Touches
    void touchesBegan(const platform::UITouchSet& touches, const platform::UIEvent* event) override;
    void touchesMoved(const platform::UITouchSet& touches, const platform::UIEvent* event) override;
    void touchesEnded(const platform::UITouchSet& touches, const platform::UIEvent* event) override;
    bool fingerIsMoving() const { return fingerIsMovingLeftOrRight_; }
    bool fingerIsMovingVertically() const { return fingerMovingVertically_; }
    bool swiping() const { return swiping_; }
    bool hasSwiped() const { return hasSwiped_; }
    bool hasSwipedLeft() const { return hasSwipedLeft_; }
    bool hasSwipedRight() const { return hasSwipedRight_; }

    std::string className() const override { return "AsyncGridViewCell"; }

private:
    void lookForSwipe(platform::CGPoint at);
    // Runs reloadImage on the main thread: at once there, else posted (a cell gone meanwhile drops it).
    void reloadOnMain(const std::shared_ptr<AsyncImage>& loader);

    std::vector<std::shared_ptr<AggregateObject>> aggObjects_;
    std::vector<std::shared_ptr<AsyncImage>> images_;
    std::weak_ptr<AsyncGridViewDelegate> delegate_;
    platform::CGPoint startTouchPosition_{};
    std::atomic<bool> swiping_{false}, hasSwiped_{false}, hasSwipedLeft_{false}, hasSwipedRight_{false},
        fingerIsMovingLeftOrRight_{false}, fingerMovingVertically_{false};
    platform::UIImagePtr backgroundImageTop_, backgroundImageBottom_;
    bool isLastRow_ = false;
    bool needsReload_ = false;
    std::shared_ptr<platform::UITapGestureRecognizer> tapGestureRecognizer_;
};

#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include "platform/ui/UIScrollView.h"
#include "screens/diagnostics/ZDRLogView.h"

// The on-screen log in a scroll view: one ZDRLogView as its only content, the content following the bottom while
// the reader is within 50 points of it, and lines being read left in place otherwise.
//
// The writing operations, removeLastLogs, the pen moves and setBackgroundColor may be called from any thread:
// off the main thread each is handed to the main run loop without waiting, and the calls of one thread run
// there in the order they were made (a view gone meanwhile drops them). The setters pass straight to the log
// view and belong on the main thread.
class ZDRLogScrollView : public platform::UIScrollView {
public:
    // How close to the bottom (points) a reader must be for new lines to scroll into view.
    static constexpr double kFollowDistance = 50;
    // The delay of that scroll.
    static constexpr double kFollowDelay = 0.1;

    explicit ZDRLogScrollView(const platform::CGRect& frame);

    const std::shared_ptr<ZDRLogView>& view() const { return view_; }

    void log(const std::optional<std::string>& text);
    void log(const std::optional<std::string>& text, platform::UIFontPtr font, platform::UIColorPtr color);
    void logLeft(const std::optional<std::string>& text);
    void logLeft(const std::optional<std::string>& text, platform::UIFontPtr font, platform::UIColorPtr color);
    void logRight(const std::optional<std::string>& text);
    void logRight(const std::optional<std::string>& text, platform::UIFontPtr font, platform::UIColorPtr color);
    void logCenter(const std::optional<std::string>& text);
    void logCenter(const std::optional<std::string>& text, platform::UIFontPtr font, platform::UIColorPtr color);
    void removeLastLogs(long n);
    void moveX(double dx);
    void moveY(double dy);
    void moveLeft();
    void moveRight();

    void setMargin(double margin) { view_->setMargin(margin); }
    void setMaxHeight(double height) { view_->setMaxHeight(height); }
    void setDefaultXOffset(double offset) { view_->setDefaultXOffset(offset); }
    void setDefaultYOffset(double offset) { view_->setDefaultYOffset(offset); }
    void setDefaultFont(platform::UIFontPtr font) { view_->setDefaultFont(std::move(font)); }
    void setDefaultColor(platform::UIColorPtr color) { view_->setDefaultColor(std::move(color)); }
    // The scroll view's and the log view's.
    void setBackgroundColor(platform::UIColorPtr color) override;

    std::string className() const override { return "ZDRLogScrollView"; }

protected:
    void contentOffsetDidChange() override;
    void layoutSubviews() override;

private:
    // Tells the log view which part of it this view shows, so that it draws only about that part.
    void showVisiblePart();
    // Runs the change on the main thread: at once there, else posted in order.
    void onMain(std::function<void(ZDRLogScrollView&)> change);
    // After a write: the content size follows the log, and the view follows the bottom or keeps its lines.
    void adjustContent(double moved);

    std::shared_ptr<ZDRLogView> view_;
};

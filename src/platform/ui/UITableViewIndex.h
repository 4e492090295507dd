#pragma once
#include <functional>
#include <string>
#include <vector>
#include "platform/ui/UIView.h"

namespace platform {

// The section index a table shows along its right edge: the data source's titles, one above the other, spread
// over the strip's height. A touch (or a finger sliding along the strip) on a title calls the handler with its
// index; the strip darkens while touched. Owned by its table; main thread only.
class UITableViewIndex : public UIView {
public:
    UITableViewIndex();
    const std::vector<std::string>& titles() const { return titles_; }
    void setTitles(std::vector<std::string> titles);
    void setHandler(std::function<void(long)> handler) { handler_ = std::move(handler); }
    // The rectangle of a title in the strip's coordinates (zero for an index out of range).
    CGRect rectForTitleAtIndex(long index) const;
    // The title under a point of the strip (the nearest one above or below the titles), or -1 without titles.
    long indexForPoint(CGPoint point) const;

    static constexpr double kWidth = 30;
    static constexpr double kTitleHeight = 16;

    void drawRect(const CGRect& rect) override;
    void touchesBegan(const UITouchSet& touches, const UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, const UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, const UIEvent* event) override;
    void touchesCancelled(const UITouchSet& touches, const UIEvent* event) override;

private:
    double titlesTop() const;
    void touchAt(const UITouchSet& touches);
    void setTracking(bool tracking);
    std::vector<std::string> titles_;
    std::function<void(long)> handler_;
    long last_ = -1;
    bool tracking_ = false;
};

}  // namespace platform

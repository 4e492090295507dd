#pragma once
#include <memory>
#include "platform/ui/UITableView.h"
#include "screens/catalog/SwipeDetector.h"

// A table that also tells sideways swipes over it (SwipeDetector, made on first use) while handling its touches
// as any table does; content touches are never delayed. Main thread only.
class SwipeTableView : public platform::UITableView {
public:
    explicit SwipeTableView(const platform::CGRect& frame = platform::CGRectZero,
                            platform::UITableViewStyle style = platform::UITableViewStyle::Plain);

    SwipeDetector& sd();
    void touchesBegan(const platform::UITouchSet& touches, const platform::UIEvent* event) override;
    void touchesEnded(const platform::UITouchSet& touches, const platform::UIEvent* event) override;
    void touchesCancelled(const platform::UITouchSet& touches, const platform::UIEvent* event) override;
    std::string className() const override { return "SwipeTableView"; }

private:
    std::unique_ptr<SwipeDetector> sd_;
};

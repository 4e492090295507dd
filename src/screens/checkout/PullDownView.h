#pragma once
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UIView.h"

// The view a PullDownTableView shows above its content: it hears the table's scrolling and the end of a drag
// (while the table's pulling is on) and answers as its subclass decides. The base answers nothing. Main thread.
class PullDownView : public platform::UIView {
public:
    using platform::UIView::UIView;
    virtual void didScroll(platform::UIScrollView& scrollView) { (void)scrollView; }
    virtual void didEndDragging(platform::UIScrollView& scrollView) { (void)scrollView; }
};

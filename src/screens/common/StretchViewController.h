#pragma once
#include <memory>
#include "toolkit/ScreenViewController.h"
#include "toolkit/ZDRStretchView.h"

class StretchViewCell;

// A screen of two large picture panels over an accordion (ZDRStretchView): stacked while the screen is upright,
// side by side across. A tapped panel stretches over the whole screen (0.5 s) and is then acted on
// (didExpandCellAtIndex; nothing here); coming back collapses the panels again. The accordion is the screen's
// view. The department stretch screen and the media screen build on it. Main thread only.
class StretchViewController : public ScreenViewController, public ZDRStretchViewDelegate {
public:
    StretchViewController();
    ~StretchViewController() override;

    const std::shared_ptr<ZDRStretchView>& stretchView() const { return stretchView_; }

    bool stretchViewShouldTileVertically(ZDRStretchView&) override;
    long cellCountForStretchView(ZDRStretchView&) override { return 2; }
    std::shared_ptr<platform::UIView> resizableViewForCellAtIndex(ZDRStretchView&, long index) override;
    // Stretches the panel (its tag is its index), animated.
    void cellWasTouched(StretchViewCell& cell);

    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewDidUnload() override;
    void didRotateFromInterfaceOrientation(platform::UIInterfaceOrientation from) override;

protected:
    // Tags the panel with its index, connects its tap and gives panels 0 and 1 their grounds (black, dark grey).
    void setUpPanel(StretchViewCell& cell, long index);

private:
    std::shared_ptr<ZDRStretchView> stretchView_;
};

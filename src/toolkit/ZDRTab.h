#pragma once
#include <memory>
#include <string>
#include "platform/ui/TabTitleFit.h"
#include "platform/ui/UIButton.h"

// One tab of the drawn tab bar: the image centred in the whole tab, the title 3 points above the bottom edge,
// and, while selected and showSelected is on, a light plate behind it (the bounds inset by 2 points left and
// right, corner radius 2, white at alpha 38/255). A title wider than the tab is fitted to it (TabTitleFit.h:
// a smaller size, then a shorter form). A tab never shows a highlighted state. Main thread only.
class ZDRTab : public platform::UIButton {
public:
    // The font defaults to the bold system font of 10 points; the image is also the selected image.
    ZDRTab(const std::string& title, platform::UIImagePtr image, platform::UIFontPtr font = nullptr);
    ZDRTab(const std::string& title, platform::UIImagePtr normalImage, platform::UIImagePtr selectedImage,
           platform::UIFontPtr font);

    std::string title() const { return titleForState(platform::UIControlStateNormal); }
    void setTitle(const std::string& title) { UIButton::setTitle(title, platform::UIControlStateNormal); }
    const platform::UIFontPtr& font() const { return font_; }
    bool showSelected() const { return showSelected_; }
    void setShowSelected(bool show);

    void setHighlighted(bool) override {}
    void setFrame(const platform::CGRect& frame) override;
    void layoutSubviews() override;
    void drawRect(const platform::CGRect& rect) override;
    // The fitted title, centred horizontally, 3 points above the bottom of the content rectangle, whole points;
    // an empty rectangle comes back as it is.
    platform::CGRect titleRectForContentRect(const platform::CGRect& contentRect) const override;
    // The image centred in the whole tab (what the image edge insets of layoutSubviews express).
    platform::CGRect imageRectForContentRect(const platform::CGRect& contentRect) const override;
    // The selection plate for bounds (whole points).
    static platform::CGRect plateRect(const platform::CGRect& bounds);
    std::string className() const override { return "ZDRTab"; }
    // The title as the tab shows it: fitted to the tab's width less 2 points each side.
    platform::FittedTabTitle fittedTitle() const;

protected:
    // A change of state puts the full title back into the label: the next layout fits it again.
    void stateDidChange() override;

private:
    platform::UIFontPtr font_;
    bool showSelected_ = false;
};

// What a tab root screen offers whichever tab bar is in use: its own drawn tab.
class ZDRTabBarProtocol {
public:
    virtual ~ZDRTabBarProtocol() = default;
    virtual std::shared_ptr<ZDRTab> zdrTabBarItem() = 0;
    virtual void setZdrTabBarItem(std::shared_ptr<ZDRTab> tab) = 0;
};

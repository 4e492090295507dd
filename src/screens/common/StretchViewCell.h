#pragma once
#include <memory>
#include <string>
#include "platform/ui/UIControl.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"

// One panel of a stretch screen: a picture filling the panel (clipped) and a title on an orange label centred
// on it (bold 18 points, white, the label fitted to its text and grown by 2 points on every side). The panel
// is made 10 x 10 points; the accordion sizes it. `url` is the owner's to use. Main thread only.
class StretchViewCell : public platform::UIControl {
public:
    explicit StretchViewCell(const platform::CGRect& frame = platform::CGRectMake(0, 0, 10, 10));

    const std::shared_ptr<platform::UIImageView>& backgroundImageView() const { return backgroundImageView_; }
    const std::shared_ptr<platform::UILabel>& titleLabel() const { return titleLabel_; }
    const std::string& title() const { return title_; }
    // Shows a new title and fits the label to it; the same title again changes nothing.
    void setTitle(const std::string& title);
    const std::string& url() const { return url_; }
    void setUrl(std::string url) { url_ = std::move(url); }

private:
    std::shared_ptr<platform::UIImageView> backgroundImageView_;
    std::shared_ptr<platform::UILabel> titleLabel_;
    std::string title_;
    std::string url_;
};

#pragma once
#include <memory>
#include "platform/ui/UIImageView.h"

// An image that switches between a selected and an unselected picture: the bundle images named by the account
// scope strings "selected_image" and "not_selected_image", fitted into 35 x 35 points, made once for the
// process (looked for again while missing). Main thread only.
class ToggleImage : public platform::UIView {
public:
    explicit ToggleImage(const platform::CGRect& frame = platform::CGRectZero);

    bool isSelected() const { return selected_; }
    void setSelected(bool selected);
    const std::shared_ptr<platform::UIImageView>& imageView() const { return imageView_; }
    platform::CGSize sizeThatFits(platform::CGSize) const override { return imageView_->frame().size; }

    static platform::UIImagePtr selectedImage();
    static platform::UIImagePtr unselectedImage();

private:
    bool selected_ = false;
    std::shared_ptr<platform::UIImageView> imageView_;
};

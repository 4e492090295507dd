/*
 * Shows one of two configured pictures and swaps them when the selection changes. Both pictures
 * are held in function statics, so all instances share them.
 */
#include "toolkit/ToggleImage.h"
#include "toolkit/ListShopConfig.h"
#include "platform/ThreadChecker.h"

using namespace platform;

namespace {
UIImagePtr configuredImage(const char* key) {
    auto config = ListShopConfig::get();
    if (!config) return nullptr;
    bool found = false;
    std::string name = config->getString(config::kScopeAccount, key, &found);
    if (!found) return nullptr;
    auto image = UIImage::imageNamed(name);
    // Aspect fit keeps the proportions: a 70 x 140 picture is scaled by 0.25 to about 17.5 x 35.
    return image ? image->resizedImageWithContentMode(UIViewContentMode::ScaleAspectFit, {35, 35},
                                                      CGInterpolationQuality::High)
                 : nullptr;
}
}  // namespace

UIImagePtr ToggleImage::selectedImage() {
    static UIImagePtr image;
    // Only a found picture is kept. While the configuration, key or image is missing, each call
    // tries again; once found, later configuration changes are not seen.
    if (!image) image = configuredImage("selected_image");
    return image;
}

UIImagePtr ToggleImage::unselectedImage() {
    static UIImagePtr image;
    if (!image) image = configuredImage("not_selected_image");
    return image;
}

ToggleImage::ToggleImage(const CGRect& frame) : UIView(frame) {
    imageView_ = std::make_shared<UIImageView>(frame);
    imageView_->setImage(unselectedImage());
    addSubview(imageView_);
}

void ToggleImage::setSelected(bool selected) {
    SC_ASSERT_MAIN_THREAD();
    selected_ = selected;
    imageView_->setImage(selected ? selectedImage() : unselectedImage());
}

#pragma once
#include <memory>
#include "platform/ui/UIBarItems.h"

namespace platform {
class UIButton;
class UILabel;
}

// A bar item 69 points wide made of a custom button (0, 3, 69, 41) and a caption label (0, 31, 69, 13) in a
// clear 69 × 44 container, which is the item's custom view. No screen uses it. Main thread only.
class ZDRBarButtonItem : public platform::UIBarButtonItem {
public:
    static std::shared_ptr<ZDRBarButtonItem> make();
    const std::shared_ptr<platform::UIButton>& button() const { return button_; }
    void setButton(std::shared_ptr<platform::UIButton> button) { button_ = std::move(button); }
    const std::shared_ptr<platform::UILabel>& label() const { return label_; }
    std::string className() const override { return "ZDRBarButtonItem"; }

private:
    std::shared_ptr<platform::UIButton> button_;
    std::shared_ptr<platform::UILabel> label_;
};

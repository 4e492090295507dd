#pragma once
#include <map>
#include <memory>
#include <optional>
#include <string>
#include "platform/ui/UIFont.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"

// Shows an icon (20 x 20) and a text per state: the view's height follows the taller of the two, the text
// starting 23 points from the left and centred on that height. The label's font and colour are the
// configuration's "smallFont" and "textColor"; the text is measured with `font`, or the label's font while none
// is set. Main thread only.
class ZDRStateView : public platform::UIView {
public:
    using StateKey = long;
    explicit ZDRStateView(const platform::CGRect& frame = platform::CGRectZero);

    const std::optional<StateKey>& state() const { return state_; }
    // A different state asks for a layout; the same does nothing.
    void setState(std::optional<StateKey> state);
    void setImage(platform::UIImagePtr image, StateKey state) { stateImages_[state] = std::move(image); }
    void setText(std::string text, StateKey state) { stateTexts_[state] = std::move(text); }
    platform::UIImagePtr imageForState(StateKey state) const;
    // The current state's image.
    platform::UIImagePtr image() const;
    const platform::UIFontPtr& font() const { return font_; }
    void setFont(platform::UIFontPtr font) { font_ = std::move(font); }
    const std::shared_ptr<platform::UILabel>& label() const { return label_; }
    const std::shared_ptr<platform::UIImageView>& imageView() const { return imageView_; }

    void layoutSubviews() override;

private:
    std::optional<StateKey> state_;
    std::map<StateKey, platform::UIImagePtr> stateImages_;
    std::map<StateKey, std::string> stateTexts_;
    std::shared_ptr<platform::UILabel> label_;
    std::shared_ptr<platform::UIImageView> imageView_;
    platform::UIFontPtr font_;
};

#pragma once
#include <memory>
#include <string>
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"

// The splash the sync screen lays over its background while a catalogue sync runs: a pulsing image, a text
// that slides in from the left and fades in, and a second text line below. reset() puts the sliding label back
// to its start (it neither stops a running animation nor restores the label's alpha); the caller resets and
// animates together on each appearance. The view owns its image view and both labels. Main thread only.
class ZDRSplashScreen : public platform::UIView {
public:
    ZDRSplashScreen(const platform::CGRect& frame, platform::UIImagePtr animatedImage, const std::string& animatedText,
                    const std::string& syncText);
    static std::shared_ptr<ZDRSplashScreen> make(const platform::CGRect& frame, platform::UIImagePtr animatedImage,
                                                 const std::string& animatedText, const std::string& syncText) {
        return std::make_shared<ZDRSplashScreen>(frame, std::move(animatedImage), animatedText, syncText);
    }

    const std::shared_ptr<platform::UIImageView>& animatedImage() const { return animatedImage_; }
    void setAnimatedImage(std::shared_ptr<platform::UIImageView> view) { animatedImage_ = std::move(view); }
    const std::shared_ptr<platform::UILabel>& animatedLabel() const { return animatedLabel_; }
    void setAnimatedLabel(std::shared_ptr<platform::UILabel> label) { animatedLabel_ = std::move(label); }
    const std::shared_ptr<platform::UILabel>& syncLabel() const { return syncLabel_; }
    void setSyncLabel(std::shared_ptr<platform::UILabel> label) { syncLabel_ = std::move(label); }

    // The places below are a tablet's screen: a splash too short for its second line (a phone's) takes them at the
    // scale of its height, one too narrow for the image places the image at the scale of its width.
    // The image at (319, 73) in its own size; the image and both labels as subviews, labels above the image.
    void layoutSubviews() override;
    // The sliding label back to (W - 400, 416, W, 107), W the splash's width; a layout is requested.
    void reset();
    // The image pulses (alpha to 0 over 1 s, reversing for ever); the label fades in over 2 s and slides to
    // (0, 416, W, 107).
    void animate();

    // Where the sliding label starts and ends in a splash of `size`.
    static platform::CGRect animatedLabelStartFrame(const platform::CGSize& size);
    static platform::CGRect animatedLabelEndFrame(const platform::CGSize& size);

    std::string className() const override { return "ZDRSplashScreen"; }

private:
    std::shared_ptr<platform::UIImageView> animatedImage_;
    std::shared_ptr<platform::UILabel> animatedLabel_;
    std::shared_ptr<platform::UILabel> syncLabel_;
};

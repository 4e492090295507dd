#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "platform/ui/UIView.h"

namespace config {

// The background of a screen, chosen by a key prefix P that the screen passes ("app" for the application's
// own): a full-screen image ("<P>BackgroundViewImage") alone; or a colour (themed, or "<P><shop id>", "<P>"
// or "" followed by "BackgroundColor", or a pattern "…BackgroundPattern"), an image view ("<P>BackgroundImage":
// one of a numbered set, a bottom-aligned image, a PDF drawing, or a left and right pair) and two random
// decorations ("<P>RandomImgs"). Built at creation and at each updatePrefix; it resizes with its superview.
// Reads the view host's configuration. Main thread only.
class BackgroundView : public platform::UIView {
public:
    BackgroundView(const platform::CGRect& frame, std::string prefix);

    const std::string& prefix() const { return prefix_; }
    // Replaces the prefix, forgets the random image names and builds the content again.
    void updatePrefix(std::string prefix);

    // Removes the content and builds it again from the configuration.
    void loadView();
    // The full-screen image view of "<prefix>BackgroundViewImage", or none (also when it names no readable picture).
    std::shared_ptr<platform::UIView> backgroundView(const std::string& prefix) const;
    // "<prefix>BackgroundColor", else the pattern of "<prefix>BackgroundPattern", else none.
    platform::UIColorPtr findColor(const std::string& prefix) const;
    // The image view of "<prefix>BackgroundImage", or none.
    std::shared_ptr<platform::UIView> findView(const std::string& prefix) const;
    // Adds two image views of random decoration images at random points.
    void addRandomElements();
    // The names of "<prefix>RandomImgs", read once per prefix (read again while absent).
    const std::vector<std::string>& randomImageNames();
    static std::string combinedKey(const std::string& key, const std::string& prefix) { return prefix + key; }
    // Describes which key gave a part of the background; kept for diagnostics, it does nothing.
    void appendInfo(const std::string&) {}

    // The random source of the numbered images and the decorations: a number in [0, 1). Tests make it fixed;
    // none restores the default generator.
    static void setRandomSource(std::function<double()> source);

    std::string className() const override { return "BackgroundView"; }

private:
    std::string prefix_;
    std::vector<std::string> randomImageNames_;
};

}  // namespace config

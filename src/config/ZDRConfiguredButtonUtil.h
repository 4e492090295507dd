#pragma once
#include <memory>
#include <optional>
#include <string>
#include "platform/ui/UIButton.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UIImage.h"

namespace config {

// Makes the configured bar's buttons: each shows, for the normal, highlighted and selected states, an image
// composed at run time from a configured image file of the bundle ("navBarIconFormat" applied to the item name,
// the state's suffix, ".png") and an optional text, in the style the shop string "navBarButtonStyle" chooses
// ("kelmo": basket with its total and the editable-order variant, gender variants of "more"; "yq": a text
// button for the catalogue title). Class operations only; reads the view host's configuration on every call.
// Main thread only.
class ZDRConfiguredButtonUtil {
public:
    // The platform's reserved control state, which has an icon suffix of its own.
    static constexpr unsigned kControlStateReserved = 0xFF000000u;
    static constexpr double kMinimumWidth = 32;
    // Where the text starts in an image that has one.
    static constexpr double kTextInset = 36;

    static std::shared_ptr<platform::UIButton> button(const std::string& name);
    static std::shared_ptr<platform::UIButton> defaultButton(const std::string& name);
    static std::shared_ptr<platform::UIButton> titleButton(const std::string& name, const std::optional<std::string>& title);
    static std::shared_ptr<platform::UIButton> basketButton(const std::string& name);
    static std::shared_ptr<platform::UIButton> basketButtonWithPO(const std::string& name);
    static std::shared_ptr<platform::UIButton> moreButtonWithMode(const std::string& name);
    static std::shared_ptr<platform::UIButton> moreButtonWithGender(const std::string& name);
    static std::shared_ptr<platform::UIButton> setImagesForControlStates(const std::string& name,
                                                                        const std::optional<std::string>& title);
    static std::shared_ptr<platform::UIButton> setImagesForControlStates(const std::string& name,
                                                                        const std::optional<std::string>& title,
                                                                        const platform::UIFontPtr& font);
    static platform::UIImagePtr imageForItem(const std::string& name, const std::optional<std::string>& text,
                                             unsigned controlState);
    static platform::UIImagePtr imageForItem(const std::string& name, const std::optional<std::string>& text,
                                             unsigned controlState, const platform::UIFontPtr& font);
    // The bundle image name of an item in a state: the format applied to the name, the state's suffix, ".png".
    static std::string imageNameForItem(const std::string& name, unsigned controlState);
    // The platform's toolbar height for the current orientation (44 on the tablet).
    static double toolbarHeight();
    // The shadow offset of drawn texts: ("navBarShadowOffsetX" or 0, "navBarShadowOffsetY"), or (0, 1) when
    // the Y entry is absent.
    static platform::CGSize shadowOffset();
};

}  // namespace config

/*
 * Supplies the shelf picture, its offset and its size for the current device. Picture and offset
 * sit in one process-wide state that shelfState() fills on first use, so whichever query comes
 * first reads the configuration. The size is worked out anew at each call, and shelf() scales the
 * shared picture to it for a new view.
 */
#include "screens/catalog/ShelfImageView.h"
#include <algorithm>
#include <optional>
#include "config/ZDRShopConfig.h"
#include "platform/DeviceProfile.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIScreen.h"
#include "toolkit/ListShopConfig.h"

namespace {

struct ShelfClassState {
    bool read = false;
    platform::UIImagePtr image;
    double offset = 0;
};

ShelfClassState& shelfState() {
    static ShelfClassState state;
    if (!state.read) {
        // Set before the lookup, so a missing key or picture is remembered as no image and not
        // looked up again.
        state.read = true;
        auto config = ListShopConfig::get();
        bool found = false;
        std::string name = config ? config->getString(config::kScopeShop, "shelfImage", &found) : std::string();
        if (found && !name.empty()) state.image = platform::UIImage::imageNamed(name);
        state.offset = ListShopConfig::getFloat(config::kScopeShop, "shelfOffset");
    }
    return state;
}

}  // namespace

bool ShelfImageView::isImageAvailable() { return shelfState().image != nullptr; }

double ShelfImageView::shelfOffset() { return shelfState().offset; }

void ShelfImageView::resetClassState() { shelfState() = ShelfClassState{}; }

platform::CGSize ShelfImageView::shelfSize() {
    if (platform::DeviceProfile::current().isTablet()) {
        bool landscape = platform::UIInterfaceOrientationIsLandscape(platform::UIScreen::mainScreen()->statusBarOrientation());
        return {landscape ? 1024.0 : 768.0, 100};
    }
    auto screen = platform::UIScreen::mainScreen()->bounds().size;
    // The longer side counts whichever way the phone is held: 320 by 480 and 480 by 320 both give
    // 480 by 53.
    return {std::max(screen.width, screen.height), 53};
}

std::shared_ptr<ShelfImageView> ShelfImageView::shelf() {
    auto& state = shelfState();
    if (!state.image) return nullptr;
    platform::CGSize size = shelfSize();
    auto view = std::make_shared<ShelfImageView>(state.image->resizedImage(size, platform::CGInterpolationQuality::High));
    return view;
}

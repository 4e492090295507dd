#pragma once
#include <gtest/gtest.h>
#include <string>
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIView.h"

namespace uitest {

// Real text for a real picture: Pango measures from here on (the fixture's fixed metric comes back after).
inline void usePangoText() { platform::TextMeasurer::setCurrent(platform::TextMeasurer::pango()); }

// Lays out and draws the tree, then writes it (with the alerts shown now over it) as <binary dir>/<name>.png for
// a person to look at; answers the picture.
inline std::shared_ptr<const platform::UIImage> writePicture(platform::UIView& view, const std::string& name,
                                                      double scale = 1) {
    platform::UIView::runUpdatePass();
    auto picture = platform::UIAlertBase::snapshotWithShownAlerts(view, scale);
    EXPECT_TRUE(picture) << name;
    if (picture) {
        EXPECT_TRUE(picture->writePNG(std::string(SHOPCLIENT_BINARY_DIR) + "/" + name + ".png")) << name;
    }
    return picture;
}

}  // namespace uitest

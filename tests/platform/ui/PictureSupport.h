#pragma once
#include <gtest/gtest.h>
#include <cairo.h>
#include <string>
#include <vector>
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

// Draws on a white surface of `width` x `height` points at `scale` (the context comes already scaled) and
// answers the picture's bytes, for comparing two ways of drawing byte for byte.
template <typename Draw>
std::vector<unsigned char> drawnBytes(int width, int height, double scale, Draw&& draw) {
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(width * scale), int(height * scale));
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_scale(cr, scale, scale);
    draw(cr);
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    std::vector<unsigned char> bytes(data, data + cairo_image_surface_get_stride(surface) *
                                                      cairo_image_surface_get_height(surface));
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return bytes;
}

}  // namespace uitest

#pragma once
#include <memory>
#include "platform/ui/UIImageView.h"
#include "toolkit/ContainerView.h"

// The shelf drawn under each row of the department grid: the bundle image named by the shop string "shelfImage",
// read once for the process (none without the key, or when the bundle lacks it), lying "shelfOffset" points
// (shop float, 0 when absent) below its row's top. A shelf is as wide as the screen in its orientation: 768 or
// 1024 points by 100 on a tablet, on a phone the screen's long side by 53 (also upright).
//
// The catalogue installs Source as the grid container's shelf source when it registers its classes.
// Main thread only.
class ShelfImageView : public platform::UIImageView {
public:
    using platform::UIImageView::UIImageView;

    static bool isImageAvailable();
    static double shelfOffset();
    // A new shelf showing the image resized (high quality) to the shelf size; none without an image.
    static std::shared_ptr<ShelfImageView> shelf();
    // The shelf size for the device and the status bar's orientation.
    static platform::CGSize shelfSize();
    // Forgets the image and the offset read, so the next use reads the configuration again (tests).
    static void resetClassState();

    // The container's view of the class.
    class Source : public ContainerShelfSource {
    public:
        bool isImageAvailable() override { return ShelfImageView::isImageAvailable(); }
        double shelfOffset() override { return ShelfImageView::shelfOffset(); }
        std::shared_ptr<platform::UIView> shelf() override { return ShelfImageView::shelf(); }
    };
};

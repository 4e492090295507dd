#pragma once
#include <memory>
#include "platform/ui/UILabel.h"
#include "platform/ui/UIView.h"

// The title and text labels of a page's text rows (the page preview row and the text cell): the page title and
// text fonts, the detail text colour on the detail background, the text wrapped by words over as many lines as
// it takes. The cell that adds them to its content view owns them; main thread only.
struct PageTextLabels {
    std::shared_ptr<platform::UILabel> title;
    std::shared_ptr<platform::UILabel> text;

    // Makes both labels and adds them to the view, the title first.
    static PageTextLabels addTo(platform::UIView& view);
};

#pragma once
#include <optional>
#include <string>
#include "platform/ui/UIColor.h"
#include "platform/ui/UIFont.h"

// One text written to the on-screen log: the text (none: an entry that draws nothing but counts as written, so
// that taking entries back stays in step with what was written), its font and colour, and its top-left corner
// in the log's content coordinates. A plain value owned by the log view; main thread.
struct ZDRLogElement {
    std::optional<std::string> text;
    platform::UIFontPtr font;
    platform::UIColorPtr color;
    double xPos = 0;
    double yPos = 0;
};

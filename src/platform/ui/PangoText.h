#pragma once
// Private to the UI layer: Pango text for the cairo backend. Includes third-party headers, so only sources
// include it.
#include <cairo.h>
#include <string_view>
#include "platform/ui/Geometry.h"
#include "platform/ui/UIFont.h"

namespace platform {

// Draws one line of text with the cairo context's current source, the top of its line box at `topLeft` and its
// baseline at top + the font's ascender (of the measurer in force, so a picture follows the measured layout).
// With a clip, nothing is drawn outside it; the clip is set only where the line's ink could reach past it.
void pangoDrawLine(cairo_t* cr, std::string_view text, const UIFont& font, CGPoint topLeft, double ascender,
                   const CGRect* clip = nullptr);

}  // namespace platform

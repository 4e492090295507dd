#pragma once
// Private to the UI layer: Pango text for the cairo backend. Includes third-party headers, so only sources
// include it.
#include <cairo.h>
#include <memory>
#include <string>
#include <string_view>
#include <vector>
#include "platform/ui/Geometry.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/UIFont.h"

namespace platform {

// One line of text shaped by Pango for drawing, without the drawing's transformation (metrics are unhinted, so
// positions are the same at every scale). It belongs to the thread that shaped it: Pango's font maps are one a
// thread.
struct PangoLine;

// The line of the text in the font, shaped on the calling thread; the lines a thread drew recently are kept by
// text and font (a bounded number) and shared by the drawings that show them.
std::shared_ptr<const PangoLine> pangoLine(std::string_view text, const UIFont& font);

// Draws one line of text with the cairo context's current source, the top of its line box at `topLeft` and its
// baseline at top + the font's ascender (of the measurer in force, so a picture follows the measured layout).
// With a clip, the line is drawn as under that clip; the clip is set only where it would change a pixel.
void pangoDrawLine(cairo_t* cr, std::string_view text, const UIFont& font, CGPoint topLeft, double ascender,
                   const CGRect* clip = nullptr);
// The same with a line shaped on the calling thread.
void pangoDrawLine(cairo_t* cr, const PangoLine& line, CGPoint topLeft, double ascender, const CGRect* clip = nullptr);

// Whether pangoDrawLine, given a clip, would set it for the line drawn so (else the clip changes no pixel).
bool pangoLineClipNeeded(cairo_t* cr, std::string_view text, const UIFont& font, CGPoint topLeft, double ascender,
                         const CGRect& clip);
// Sets every clip given to pangoDrawLine, needed or not (the pixels must come out the same either way; tests
// compare them). Process-wide.
void pangoSetLineClipsAlways(bool always);
// Draws every line through Pango's renderer rather than from the glyph runs kept with the line (the pixels must
// come out the same either way; tests compare them). Process-wide.
void pangoSetLinesThroughRenderer(bool always);

// A text drawing as the pixel backend prepares it: the text laid out in lines within the size (TextLayout), the
// font's ascender, and once it has been drawn on the main thread, each line shaped there. A recorded drawText
// keeps it (CGContext::drawPreparedText), so that replaying the recording, as a list draws its rows frame after
// frame, neither lays the text out nor looks its lines up again. It stands only for what it was made from (text,
// font, size, mode, and the measurer in force then); colour, position, alignment and scale are the drawing's.
struct PreparedText {
    PreparedText(std::string_view text, UIFontPtr font, CGSize size, NSLineBreakMode mode, unsigned generation,
                 TextLayout layout, double ascender);
    ~PreparedText();
    PreparedText(const PreparedText&) = delete;
    PreparedText& operator=(const PreparedText&) = delete;

    // Whether it was made for these inputs under the measurer in force now.
    bool isFor(std::string_view text, const UIFont& font, CGSize size, NSLineBreakMode mode) const;

    // A prepared text of the layout, laid out by `measurer` (put in force at `generation`); none when the
    // measurer is not one of the process's own (a test's may answer differently for the same input), or when
    // as many prepared texts as the bound allows exist already (a recording of many texts draws the plain way
    // past it).
    static std::shared_ptr<PreparedText> make(std::string_view text, const UIFontPtr& font, CGSize size,
                                              NSLineBreakMode mode, TextMeasurer& measurer, unsigned generation,
                                              TextLayout layout);

    const std::string text;
    const UIFontPtr font;
    const CGSize size;
    const NSLineBreakMode mode;
    const unsigned generation;
    const TextLayout layout;
    const double ascender;
    // The layout's lines shaped on the main thread; empty until drawn there. Only the main thread reads or
    // fills it.
    std::vector<std::shared_ptr<const PangoLine>> lines;
};

}  // namespace platform

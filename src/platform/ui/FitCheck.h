#pragma once
#include <optional>
#include <string>
#include <vector>
#include "platform/ui/Geometry.h"
#include "platform/ui/TextMeasurer.h"

namespace platform {

class UILabel;
class UIView;

// The texts of the window that a person cannot read whole where they are drawn, one line each naming the view
// (its class, the class of the view that holds it, its frame in window points), its text and what is wrong:
// - truncated: the label shows fewer lines or characters than its text has (an ellipsis or a cut), after any
//   shrinking of its font;
// - clipped: the text reaches out of its own bounds, or out of an ancestor that clips, or out of the window,
//   by more than a little of its line height (the blank above and below the glyphs). A scroll view that can
//   scroll that way clips nothing for good: what it cuts is reached by scrolling, unless it pages and rests
//   between two pages, or the text lies across the line between two of its pages;
// - a word broken across lines: a line ends inside a word (one too wide for the label is broken between its
//   characters), not at a blank, a line break or a hyphen;
// - a field's placeholder wider than the field (drawn cut with an ellipsis);
// - overlapping: a text a view draws itself lies over another text drawn by the same view (a shadow drawn under
//   its own text excepted) or over a label's text in the same row (the nearest table row holding it, else the
//   view's holder).
// Labels are what every button, bar title and tab title draws its text with, so they are all covered; the texts
// views draw themselves through the drawing calls (a row drawn in one pass, a price view, a badge, a rendered
// configuration's caption) are judged the same way where their drawing puts them, and a text drawn wholly past
// its own view's side (which its drawing never shows) counts as cut off. A wheel turns what it draws past its
// face into sight. A text wholly out of sight (scrolled away, behind a clipping ancestor) or lying under another
// view is not seen, so it is not judged.
std::vector<std::string> unfittedTexts(const UIView& root);

// The texts whose misfit is a known fault of a screen awaiting its mend, as a file lists them for the checks of
// pictures to pass over: one text a line, exactly as shown, '#' starting a comment line (naming the fault). None
// when the file cannot be read.
std::optional<std::vector<std::string>> knownUnfittedTexts(const std::string& path);
// Whether a line of unfittedTexts names one of those texts.
bool namesKnownUnfitted(const std::string& unfitted, const std::vector<std::string>& known);

// A text a view draws itself through the drawing calls, as the view's last drawing holds it.
struct DrawnTextRun {
    std::string text;
    UIFontPtr font;
    // The rectangle the drawing gave, in its own coordinates, and the transform that places them in the view's.
    CGRect given;
    CGAffineTransform transform;
    NSLineBreakMode mode = NSLineBreakMode::WordWrap;
    NSTextAlignment alignment = NSTextAlignment::Left;
    // The rectangle in the view's coordinates (one drawn at a point: as wide and high as its one line).
    CGRect rect;
    // What the drawing clipped itself to when it drew the text, in the view's coordinates.
    std::optional<CGRect> clip;
};
// The texts the view's last drawing drew (blank ones left out), in the order drawn.
std::vector<DrawnTextRun> drawnTextRuns(const UIView& view);
// What a person reads of a text where it is drawn: the whole text when it is drawn whole and in sight, else the
// lines its drawing keeps (the last one as cut, with its ellipsis) that are in sight, joined by a blank, so a value
// check reads no more than the picture shows. In sight is within the view's bounds, every ancestor that clips, the
// window and, for a drawn run, the clip its drawing set: a line whose glyphs a side above or below cuts is not
// read, one cut at its left or right reads from the first to the last character wholly inside (measured as the
// layout measures). The cut is the one unfittedTexts names as truncated, the box the one it names as clipping.
std::string labelTextAsRead(const UILabel& label);
// A run of the view's drawing (drawnTextRuns(view)).
std::string drawnTextAsRead(const UIView& view, const DrawnTextRun& run);
// The part of a rectangle of the window (where the view draws) that a person sees: within the view's own bounds,
// every ancestor that clips to its bounds and the window. Empty when nothing of it is.
CGRect partInSight(const UIView& view, const CGRect& rectInWindow);
// Where the label draws its text, in its own coordinates: a short text right-aligned in a wide label lies at its
// right end, not at its centre.
CGRect labelTextRect(const UILabel& label);
// The text in double quotes as the driver prints it (\" \\ and \n escaped).
std::string quoteText(const std::string& text);

}  // namespace platform

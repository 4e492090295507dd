#pragma once
#include <string>
#include <vector>
#include "platform/ui/Geometry.h"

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
// - a field's placeholder wider than the field (drawn cut with an ellipsis).
// Labels are what every button, bar title and tab title draws its text with, so they are all covered. A text
// wholly out of sight (scrolled away, behind a clipping ancestor) or lying under another view is not seen, so
// it is not judged.
std::vector<std::string> unfittedTexts(const UIView& root);
// Where the label draws its text, in its own coordinates: a short text right-aligned in a wide label lies at its
// right end, not at its centre.
CGRect labelTextRect(const UILabel& label);
// The text in double quotes as the driver prints it (\" \\ and \n escaped).
std::string quoteText(const std::string& text);

}  // namespace platform

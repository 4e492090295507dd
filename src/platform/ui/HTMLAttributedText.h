#pragma once
#include <memory>
#include <string>
#include <vector>
#include "platform/ui/Geometry.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/UIFont.h"

namespace platform {

// Simple HTML as styled text, for short rich texts drawn inside views (the values of content cells): parsed
// with libxml2's HTML parser (no network, no DTD, errors recovered), it keeps paragraphs ("p", "div", headings,
// "br" line breaks), bold ("b", "strong", headings), italic ("i", "em"), links ("a" with "href", kept as
// written) and lists ("ul", "ol": one paragraph per "li", with a bullet or its number, indented). Everything
// else is read as its text: scripts and styles are dropped, tables read as their cells' text, images,
// colours, font sizes and style sheets are not drawn. Entities are decoded; white space collapses as in HTML.
//
// Laid out for a width with a base font (bold and italic are its system variants), breaking lines at word
// boundaries, mixing the runs' fonts on a line; the layout answers positioned fragments to draw and the link
// of a point. Values: copy freely; any thread.
class HTMLAttributedText {
public:
    struct Run {
        std::string text;
        bool bold = false;
        bool italic = false;
        std::string link;  // empty when the run is no link
    };
    struct Paragraph {
        std::vector<Run> runs;
        std::string marker;  // "•" or "3." for a list item, empty otherwise
        int indent = 0;      // list depth
    };

    HTMLAttributedText() = default;
    static HTMLAttributedText fromHTML(const std::string& html);

    const std::vector<Paragraph>& paragraphs() const { return paragraphs_; }
    // The text without styles, paragraphs on lines of their own.
    std::string plainText() const;
    bool empty() const { return paragraphs_.empty(); }

    // A fragment of a laid-out line: text in one font at a place.
    struct Fragment {
        std::string text;
        UIFontPtr font;
        CGRect frame;
        std::string link;
    };
    struct Layout {
        std::vector<Fragment> fragments;
        CGSize size;      // widest line by the total height
        int lineCount = 0;
    };
    // Lines within the width (0 or less: no limit) with the alignment; list items indent by 18 points a level.
    Layout layout(const UIFontPtr& font, double width, NSTextAlignment alignment = NSTextAlignment::Left) const;
    // The link under a point of a layout, empty when none.
    static std::string linkAtPoint(const Layout& layout, CGPoint point);

    // The system variant of the base font for a run.
    static UIFontPtr fontForRun(const UIFontPtr& base, const Run& run);

private:
    std::vector<Paragraph> paragraphs_;
    friend class HTMLAttributedTextBuilder;
};

}  // namespace platform

/*
 * Turns simple HTML into paragraphs of styled runs, and places those runs as positioned fragments
 * on lines for drawing and hit testing. fromHTML has libxml2 build a tree, which the builder walks
 * in document order, gathering text in a current paragraph and moving it to the result at block
 * edges and line breaks. The builder must be finished after the walk, or text behind the last
 * break would be lost. layout measures the runs word by word, then shifts the finished lines in a
 * second pass when the alignment asks for it.
 */
#include "platform/ui/HTMLAttributedText.h"
#include <libxml/HTMLparser.h>
#include <libxml/tree.h>
#include <algorithm>
#include <cctype>
#include <cstring>

namespace platform {

namespace {

// The comparison is case-sensitive, which suits libxml2's HTML parser: it hands out known element
// names in lower case.
bool isOneOf(const char* name, std::initializer_list<const char*> names) {
    for (const char* n : names)
        if (std::strcmp(name, n) == 0) return true;
    return false;
}

// Elements that start and end a paragraph. Lists and their items break paragraphs too, but walk
// tests them apart because they also carry depth and markers.
bool isBlock(const char* name) {
    return isOneOf(name, {"p", "div", "h1", "h2", "h3", "h4", "h5", "h6", "blockquote", "pre", "table", "tr",
                          "section", "article", "header", "footer", "address", "dl", "dt", "dd", "center"});
}

// Only these ASCII characters collapse. A no-break space is two other bytes in UTF-8, so it stays
// in the text, and layout does not break a line at it.
bool isSpace(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

}  // namespace

// Walks the parsed tree and collects paragraphs of runs.
class HTMLAttributedTextBuilder {
public:
    explicit HTMLAttributedTextBuilder(HTMLAttributedText& out) : out_(out) {}

    // Handles the node and its following siblings, and recurses for children, so the stack depth
    // follows the nesting of the markup. A null node counts as an empty list.
    void walk(xmlNode* node) {
        for (; node; node = node->next) {
            if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) {
                addText(reinterpret_cast<const char*>(node->content));
                continue;
            }
            if (node->type != XML_ELEMENT_NODE) continue;
            const char* name = reinterpret_cast<const char*>(node->name);
            if (isOneOf(name, {"script", "style", "head", "title", "noscript", "template"})) continue;
            if (std::strcmp(name, "br") == 0) {
                endParagraph(true);
                continue;
            }
            // Styles are inherited downwards: the copy is put back after the children, so in
            // "<b><i>x</i> y</b>" x is bold and italic while y is bold only.
            Style saved = style_;
            bool block = isBlock(name);
            bool list = isOneOf(name, {"ul", "ol"});
            bool item = std::strcmp(name, "li") == 0;
            if (isOneOf(name, {"b", "strong", "h1", "h2", "h3", "h4", "h5", "h6", "th", "dt"})) style_.bold = true;
            if (isOneOf(name, {"i", "em", "cite", "var"})) style_.italic = true;
            if (std::strcmp(name, "a") == 0) {
                // xmlGetProp returns an allocated copy, which is freed once the string holds the
                // text. Without an "href" the style keeps whatever link it had.
                if (xmlChar* href = xmlGetProp(node, reinterpret_cast<const xmlChar*>("href"))) {
                    style_.link = reinterpret_cast<const char*>(href);
                    xmlFree(href);
                }
            }
            // Closes the text gathered before the element. This has to precede setting the marker
            // below, or that earlier text would get the item's marker.
            if (block || list || item) endParagraph(false);
            if (list) lists_.push_back({std::strcmp(name, "ol") == 0, 0});
            if (item) {
                // The depth is the number of open lists: 2 for an item in a nested list, 0 with a
                // bullet for an item outside a list. Each list counts for itself on the stack, so
                // an outer numbered list goes on from its own count after an inner one closes.
                current_.indent = int(lists_.size());
                if (!lists_.empty() && lists_.back().ordered) current_.marker = std::to_string(++lists_.back().count) + ".";
                else current_.marker = "\u2022";
            }
            // Separates cells, so "A" and "B" read "A B". Before the first cell of a row addText
            // drops the blank, since the paragraph is still empty.
            if (std::strcmp(name, "td") == 0 || std::strcmp(name, "th") == 0) addText(" ");
            walk(node->children);
            if (block || list || item) endParagraph(false);
            if (list) lists_.pop_back();
            style_ = saved;
        }
    }

    void finish() { endParagraph(false); }

private:
    struct Style {
        bool bold = false, italic = false;
        std::string link;
    };
    struct List {
        bool ordered = false;
        int count = 0;
    };

    // Adds text in the current style with white space collapsed, also across calls: "a " followed
    // by " b" becomes "a b". Text that collapses to nothing adds no run.
    void addText(const char* text) {
        if (!text) return;
        std::string collapsed;
        for (const char* p = text; *p; ++p) {
            if (isSpace(static_cast<unsigned char>(*p))) {
                bool atStart = current_.runs.empty() || pendingSpaceSuppressed();
                if (!(collapsed.empty() ? atStart : collapsed.back() == ' ')) collapsed += ' ';
            } else {
                collapsed += *p;
            }
        }
        if (collapsed.empty()) return;
        if (!current_.runs.empty()) {
            auto& last = current_.runs.back();
            // Text in the same style joins the last run, so an element without a style of its own,
            // such as "span", does not split it.
            if (last.bold == style_.bold && last.italic == style_.italic && last.link == style_.link) {
                if (collapsed.front() == ' ' && !last.text.empty() && last.text.back() == ' ') collapsed.erase(0, 1);
                last.text += collapsed;
                return;
            }
        }
        current_.runs.push_back({collapsed, style_.bold, style_.italic, style_.link});
    }

    // Whether the text so far ends in a space (so another is not added).
    bool pendingSpaceSuppressed() const {
        const auto& runs = current_.runs;
        return runs.empty() || runs.back().text.empty() || runs.back().text.back() == ' ';
    }

    // Ends the paragraph; a forced end (a line break) keeps an empty line.
    void endParagraph(bool forced) {
        auto& runs = current_.runs;
        // Strips blanks from the end backwards; a run left empty is removed and the one before it
        // is trimmed in turn.
        while (!runs.empty()) {
            auto& last = runs.back().text;
            while (!last.empty() && last.back() == ' ') last.pop_back();
            if (!last.empty()) break;
            runs.pop_back();
        }
        if (!runs.empty() || forced) {
            HTMLAttributedText::Paragraph paragraph = std::move(current_);
            // A blank line is kept as one empty run: "a<br><br>b" gives three paragraphs, the
            // middle one empty.
            if (paragraph.runs.empty()) paragraph.runs.push_back({});
            out_.paragraphs_.push_back(std::move(paragraph));
        } else if (!current_.marker.empty()) {
            // An item without text keeps its marker for the text that follows inside it.
            return;
        }
        // Clears the marker and indent as well, so the next paragraph does not inherit them.
        current_ = {};
    }

    HTMLAttributedText& out_;
    HTMLAttributedText::Paragraph current_;
    Style style_;
    std::vector<List> lists_;
};

HTMLAttributedText HTMLAttributedText::fromHTML(const std::string& html) {
    HTMLAttributedText text;
    if (html.empty()) return text;
    int options = HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_RECOVER;
    htmlDocPtr doc = htmlReadMemory(html.data(), int(html.size()), nullptr, "UTF-8", options);
    if (!doc) return text;
    HTMLAttributedTextBuilder builder(text);
    // A document without a root element gives null here, and the text stays empty.
    builder.walk(xmlDocGetRootElement(doc));
    builder.finish();
    // The runs hold their own copies of the text and links, so the tree can go now.
    xmlFreeDoc(doc);
    return text;
}

std::string HTMLAttributedText::plainText() const {
    std::string text;
    for (const auto& paragraph : paragraphs_) {
        if (!text.empty()) text += '\n';
        if (!paragraph.marker.empty()) text += paragraph.marker + " ";
        for (const auto& run : paragraph.runs) text += run.text;
    }
    return text;
}

// Bold is tested first, so a run that is both bold and italic gets the bold font. The variants
// take only the point size from the base, which must not be null.
UIFontPtr HTMLAttributedText::fontForRun(const UIFontPtr& base, const Run& run) {
    if (run.bold) return UIFont::boldSystemFontOfSize(base->pointSize());
    if (run.italic) return UIFont::italicSystemFontOfSize(base->pointSize());
    return base;
}

HTMLAttributedText::Layout HTMLAttributedText::layout(const UIFontPtr& font, double width,
                                                      NSTextAlignment alignment) const {
    Layout result;
    auto measurer = TextMeasurer::current();
    double lineHeight = font->lineHeight();
    double y = 0, widest = 0;
    struct Line {
        size_t first;
        double width;
    };
    std::vector<Line> lines;
    for (const auto& paragraph : paragraphs_) {
        double left = paragraph.indent * 18.0;
        double x = left;
        size_t lineStart = result.fragments.size();
        // Trims the blanks that end the line, so alignment and width count its text only.
        auto trimLine = [&] {
            if (result.fragments.size() <= lineStart) return;
            auto& last = result.fragments.back();
            // For a fragment of blanks only, npos + 1 wraps to 0 and the whole text is erased.
            size_t keep = last.text.find_last_not_of(' ') + 1;
            if (keep >= last.text.size()) return;
            double cut = measurer->lineWidth(last.text.substr(keep), *last.font);
            last.text.erase(keep);
            last.frame.size.width -= cut;
            x -= cut;
        };
        auto newLine = [&] {
            // Trimming comes first because it lowers x, which is then recorded as the line's right
            // edge, indent included. The caller resets x if the paragraph goes on.
            trimLine();
            lines.push_back({lineStart, x});
            widest = std::max(widest, x);
            y += lineHeight;
            ++result.lineCount;
            lineStart = result.fragments.size();
        };
        if (!paragraph.marker.empty()) {
            std::string marker = paragraph.marker + " ";
            double w = measurer->lineWidth(marker, *font);
            result.fragments.push_back({marker, font, CGRectMake(x, y, w, lineHeight), ""});
            // Moves the left edge past the marker, so wrapped lines align with the item's text: at
            // depth 1 with a marker 10 wide, 18 + 10 = 28.
            left = x += w;
        }
        for (const auto& run : paragraph.runs) {
            UIFontPtr runFont = fontForRun(font, run);
            size_t at = 0;
            while (at < run.text.size()) {
                // A piece is a word with the blanks after it.
                size_t end = run.text.find(' ', at);
                // "ab cd" is cut into "ab " and "cd".
                end = end == std::string::npos ? run.text.size() : run.text.find_first_not_of(' ', end);
                if (end == std::string::npos) end = run.text.size();
                std::string piece = run.text.substr(at, end - at);
                at = end;
                std::string word = piece.substr(0, piece.find_last_not_of(' ') + 1);
                double wordWidth = measurer->lineWidth(word, *runFont);
                // The word is tested without its blanks, which may overhang the width. Requiring x
                // > left keeps at least one word on a line, so a word wider than the width is not
                // split and the loop still advances.
                if (width > 0 && x > left && x + wordWidth > width) {
                    newLine();
                    x = left;
                }
                if (x == left && piece.front() == ' ') continue;  // no blank at the start of a line
                double w = measurer->lineWidth(piece, *runFont);
                auto& fragments = result.fragments;
                // The lineStart test keeps a piece from joining a fragment of the line above.
                if (fragments.size() > lineStart && fragments.back().font == runFont && fragments.back().link == run.link) {
                    fragments.back().text += piece;
                    fragments.back().frame.size.width += w;
                } else {
                    fragments.push_back({piece, runFont, CGRectMake(x, y, w, lineHeight), run.link});
                }
                x += w;
            }
        }
        newLine();
    }
    result.size = CGSizeMake(widest, y);
    double box = width > 0 ? width : widest;
    if (alignment != NSTextAlignment::Left) {
        for (size_t i = 0; i < lines.size(); ++i) {
            size_t end = i + 1 < lines.size() ? lines[i + 1].first : result.fragments.size();
            // With a box of 200 and a line ending at 120, centring shifts by 40, and any other
            // alignment handled here by 80.
            double shift = box - lines[i].width;
            if (alignment == NSTextAlignment::Center) shift /= 2;
            for (size_t f = lines[i].first; f < end; ++f) result.fragments[f].frame.origin.x += shift;
        }
    }
    return result;
}

// The point is in the layout's own coordinates. A link wrapped over lines is found on each, since
// every fragment carries it.
std::string HTMLAttributedText::linkAtPoint(const Layout& layout, CGPoint point) {
    for (const auto& fragment : layout.fragments)
        if (!fragment.link.empty() && CGRectContainsPoint(fragment.frame, point)) return fragment.link;
    return {};
}

}  // namespace platform

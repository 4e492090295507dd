/*
 * Checks the path from HTML source to text on screen. fromHTML() turns markup into paragraphs of
 * styled runs, layout() breaks these into positioned fragments for a font and width, and
 * linkAtPoint() finds a link in that layout. HTMLTextView is then given the same attributed text
 * and must answer and draw accordingly. The layout expectations are exact figures that depend on
 * the character widths noted beside the font.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "UiTestSupport.h"
#include "platform/ui/HTMLAttributedText.h"
#include "platform/ui/HTMLTextView.h"
#include "platform/ui/RecordingContext.h"

namespace {

using namespace platform;

class HTMLTextTest : public uitest::UiTest {};

// A paragraph as "marker|indent|runs", each run "text" with *bold*, /italic/ and [link] marks.
std::string describe(const HTMLAttributedText::Paragraph& paragraph) {
    std::string out = paragraph.marker + "|" + std::to_string(paragraph.indent) + "|";
    for (const auto& run : paragraph.runs) {
        std::string text = run.text;
        if (run.bold) text = "*" + text + "*";
        if (run.italic) text = "/" + text + "/";
        if (!run.link.empty()) text = "[" + text + "](" + run.link + ")";
        out += text;
    }
    return out;
}

TEST_F(HTMLTextTest, ParagraphsStylesLinksAndLists) {
    // The rows also fix the edge cases: a line break inside a paragraph's source becomes one
    // space, two <br> in a row leave an empty paragraph between them, an unclosed tag still styles
    // its text, and empty input gives no paragraphs at all.
    struct Case {
        const char* html;
        std::vector<std::string> paragraphs;
    } cases[] = {
        {"plain text", {"|0|plain text"}},
        {"<p>One</p><p>Two\n   words</p>", {"|0|One", "|0|Two words"}},
        {"a<br>b<br/><br>c", {"|0|a", "|0|b", "|0|", "|0|c"}},
        {"<b>bold</b> and <i>italic</i> and <strong><em>both</em></strong>",
         {"|0|*bold* and /italic/ and /*both*/"}},
        {"see <a href=\"https://example.org/x?a=1&amp;b=2\">the shop</a>.",
         {"|0|see [the shop](https://example.org/x?a=1&b=2)."}},
        {"<ul><li>one</li><li>two <b>2</b></li></ul>", {"\u2022|1|one", "\u2022|1|two *2*"}},
        {"<ol><li>first</li><li>second<ul><li>inner</li></ul></li></ol>",
         {"1.|1|first", "2.|1|second", "\u2022|2|inner"}},
        {"<h2>Title</h2>text", {"|0|*Title*", "|0|text"}},
        {"a &lt;tag&gt; &amp; &#x2605; &eacute;", {"|0|a <tag> & \u2605 \u00e9"}},
        {"<script>alert(1)</script><style>p{}</style>kept", {"|0|kept"}},
        {"<table><tr><td>a</td><td>b</td></tr></table>", {"|0|a b"}},
        {"<p>unclosed <b>bold", {"|0|unclosed *bold*"}},
        {"", {}},
    };
    for (const auto& c : cases) {
        auto text = HTMLAttributedText::fromHTML(c.html);
        std::vector<std::string> got;
        for (const auto& paragraph : text.paragraphs()) got.push_back(describe(paragraph));
        EXPECT_EQ(got, c.paragraphs) << c.html;
    }
}

TEST_F(HTMLTextTest, LinesBreakAtWordsWithEachRunsFont) {
    auto font = UIFont::systemFontOfSize(10);  // 5 points a character, 12.5 a line; bold 6
    auto text = HTMLAttributedText::fromHTML("<p>aaaa <b>bbbb</b> cccc</p><p>dd</p>");
    // Width 0 means no limit. At 60, "aaaa bbbb" takes 25 + 24 = 49, and " cccc" would bring it to
    // 74, so it wraps. At 30 the widest line is the bold word, 4 × 6 = 24.
    struct Case {
        double width;
        int lines;
        double height, widest;
    } cases[] = {
        {0, 2, 25, 74},     // "aaaa " 25 + "bbbb" 24 + " cccc" 25 on one line
        {60, 3, 37.5, 49},  // "aaaa bbbb" / "cccc" / "dd"
        {30, 4, 50, 24},    // every word on its own line
        {10, 4, 50, 24},    // a word wider than the width still takes a line of its own
    };
    for (const auto& c : cases) {
        auto layout = text.layout(font, c.width);
        EXPECT_EQ(layout.lineCount, c.lines) << c.width;
        // Exact comparison works here because 12.5 and its multiples have exact binary values, for
        // example 3 × 12.5 = 37.5.
        EXPECT_EQ(layout.size.height, c.height) << c.width;
        EXPECT_EQ(layout.size.width, c.widest) << c.width;
    }
    auto layout = text.layout(font, 60);
    // Stops the test before fragments[1] is read if the layout came out shorter.
    ASSERT_GE(layout.fragments.size(), 2u);
    EXPECT_TRUE(layout.fragments[1].font->isBold());
    // The bold run starts after "aaaa ", five characters of 5 points each.
    EXPECT_EQ(layout.fragments[1].frame.origin.x, 25);
}

TEST_F(HTMLTextTest, RightAlignmentAndLinksByPoint) {
    auto font = UIFont::systemFontOfSize(10);
    auto text = HTMLAttributedText::fromHTML("go <a href=\"tel:123\">call</a>");
    auto layout = text.layout(font, 100, NSTextAlignment::Right);
    ASSERT_EQ(layout.fragments.size(), 2u);
    // "go " is 15 points wide and "call" 20, so aligned right in 100 points the line starts at 65
    // and the link covers 80 to 100. That puts x = 98 on the link and x = 72 on the plain text,
    // which answers with an empty string.
    EXPECT_EQ(layout.fragments.back().frame.origin.x + layout.fragments.back().frame.size.width, 100);
    EXPECT_EQ(HTMLAttributedText::linkAtPoint(layout, {98, 5}), "tel:123");
    EXPECT_EQ(HTMLAttributedText::linkAtPoint(layout, {72, 5}), "");

    // The view is as wide as the layout above, so the same point must find the same link.
    auto view = std::make_shared<HTMLTextView>(CGRectMake(0, 0, 100, 20));
    view->setFont(font);
    view->setAttributedText(text);
    view->setTextAlignment(NSTextAlignment::Right);
    EXPECT_EQ(view->linkAtPoint({98, 5}), "tel:123");
}

TEST_F(HTMLTextTest, ViewDrawsTextAndNoDebugFramesUnlessAsked) {
    auto view = std::make_shared<HTMLTextView>(CGRectMake(0, 0, 200, 40));
    view->setAttributedText(HTMLAttributedText::fromHTML("<p>Hello <a href=\"https://example.org\">shop</a></p>"));
    EXPECT_FALSE(view->debugFrames());
    // Draws the view into a fresh recording on each call and counts the stroked rectangles, so the
    // two counts below are independent. The context is a local, so it is popped before it goes out
    // of scope.
    auto strokes = [&] {
        RecordingContext context;
        UIGraphicsPushContext(&context);
        view->drawRect(view->bounds());
        UIGraphicsPopContext();
        size_t count = 0;
        for (const auto& op : context.ops())
            if (op.name == "strokeRect") ++count;
        return count;
    };
    EXPECT_EQ(strokes(), 0u);
    view->setDebugFrames(true);
    // The paragraph consists of two runs, the plain "Hello " and the link, and two frames are
    // expected.
    EXPECT_EQ(strokes(), 2u);
}

}  // namespace

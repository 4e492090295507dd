#pragma once
#include <optional>
#include <string>
#include <utility>
#include <vector>
#include "platform/ui/UIView.h"
#include "screens/diagnostics/ZDRLogElement.h"

// A console-like view: short texts, each in its own font and colour, written like a typewriter with a pen.
// A text goes at the pen and continues the line (logLeft), right-aligned against the pen (logRight), centred
// as a line (logCenter) or as a whole line (log); the last entries can be taken back (activity dots). The view
// only grows with its text; with a maximum height it keeps that height and shows the latest lines by drawing
// every entry shifted up by the top offset.
//
// The writing operations answer how far the top offset moved, so a scroll view holding the log can keep the
// lines a reader is looking at in place. A holder that shows only a part of the view says which
// (setVisibleRect): then only the entries about that part are drawn, so a log of a hundred thousand lines costs
// a new line no more than a short one does. Made and used on the main thread (ZDRLogScrollView accepts writes
// from any thread and brings them here).
class ZDRLogView : public platform::UIView {
public:
    explicit ZDRLogView(const platform::CGRect& frame);

    double log(const std::optional<std::string>& text);
    double log(const std::optional<std::string>& text, const platform::UIFontPtr& font, const platform::UIColorPtr& color);
    double logLeft(const std::optional<std::string>& text);
    double logLeft(const std::optional<std::string>& text, const platform::UIFontPtr& font,
                   const platform::UIColorPtr& color);
    double logRight(const std::optional<std::string>& text);
    double logRight(const std::optional<std::string>& text, const platform::UIFontPtr& font,
                    const platform::UIColorPtr& color);
    double logCenter(const std::optional<std::string>& text);
    double logCenter(const std::optional<std::string>& text, const platform::UIFontPtr& font,
                     const platform::UIColorPtr& color);

    // Takes the last n entries back; the pen returns to where the earliest of them stood.
    void removeLastLogs(long n);
    void moveX(double dx) { curX_ += dx; }
    double moveY(double dy);
    void moveLeft() { curX_ = margin_; }
    void moveRight() { curX_ = bounds().size.width - margin_; }
    void cr() {}

    void setMargin(double margin);
    double margin() const { return margin_; }
    void setMaxHeight(double height) { maxHeight_ = height; }
    double maxHeight() const { return maxHeight_; }
    void setDefaultXOffset(double offset) { defaultXOff_ = offset; }
    void setDefaultYOffset(double offset) { defaultYOff_ = offset; }
    void setDefaultFont(platform::UIFontPtr font) { defaultFont_ = std::move(font); }
    void setDefaultColor(platform::UIColorPtr color) { defaultColor_ = std::move(color); }

    // The pen and the height written so far (curY is the written height, as the property is named).
    double penX() const { return curX_; }
    double penY() const { return curY_; }
    double curY() const { return fullY_; }
    // How far the entries are drawn shifted up: 0 unless a maximum height is set and exceeded.
    double topY() const;
    const std::vector<ZDRLogElement>& entries() const { return entries_; }

    // The part of the view that its holder shows, in the view's coordinates; none (the default): all of it.
    // Entries are drawn from one such height above it to one below it, and the view draws again once the
    // shown part leaves what was drawn.
    void setVisibleRect(const std::optional<platform::CGRect>& rect);

    void drawRect(const platform::CGRect& rect) override;
    std::string className() const override { return "ZDRLogView"; }

private:
    enum class Placement { Line, Left, Right, Center };
    double write(const std::optional<std::string>& text, const platform::UIFontPtr& font,
                 const platform::UIColorPtr& color, Placement placement);
    void adjustFrame();

    std::vector<ZDRLogElement> entries_;
    double curX_ = 10;
    double curY_ = 0;
    double fullY_ = 0;
    double margin_ = 10;
    double defaultXOff_ = 5;
    double defaultYOff_ = 5;
    double maxHeight_ = 0;
    std::optional<platform::CGRect> visibleRect_;
    // The band of the view (top and bottom) whose entries the last drawing holds; none: every entry.
    std::optional<std::pair<double, double>> drawnBand_;
    platform::UIFontPtr defaultFont_;
    platform::UIColorPtr defaultColor_;
};

#include "platform/ui/FitCheck.h"
#include <functional>
#include <sstream>
#include "platform/ui/UILabel.h"
#include "platform/ui/UIScrollView.h"

namespace platform {

namespace {

// Where the label draws its text, in its own coordinates (as UILabel::drawTextInRect places it), and the lines
// it keeps.
struct DrawnText {
    CGRect rect;
    TextLayout kept;
    bool truncated = false;
};

DrawnText drawnText(const UILabel& label) {
    CGRect bounds = label.bounds();
    auto font = label.fontForDrawing();
    int lines = label.numberOfLines();
    DrawnText drawn;
    drawn.kept = TextLayout::make(label.text(), *font, {bounds.size.width, lines == 1 ? 0 : bounds.size.height},
                                  label.lineBreakMode(), lines);
    TextLayout whole = TextLayout::make(label.text(), *font, {bounds.size.width, 0}, label.lineBreakMode(), 0);
    drawn.truncated = drawn.kept.lines.size() < whole.lines.size();
    if (!drawn.truncated && !drawn.kept.lines.empty() && !whole.lines.empty())
        drawn.truncated = drawn.kept.lines.back().text != whole.lines.back().text;
    CGSize size = drawn.kept.size;
    double x = bounds.origin.x;
    if (label.textAlignment() == NSTextAlignment::Center) x += (bounds.size.width - size.width) / 2;
    else if (label.textAlignment() == NSTextAlignment::Right) x += bounds.size.width - size.width;
    drawn.rect = CGRectMake(x, bounds.origin.y + (bounds.size.height - size.height) / 2, size.width, size.height);
    return drawn;
}

bool visibleView(const UIView& view) { return !view.isHidden() && view.alpha() >= 0.01; }

}  // namespace

std::string quoteText(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        if (c == '\n') out += "\\n";
        else out += c;
    }
    return out + "\"";
}

std::vector<std::string> unfittedTexts(const UIView& root) {
    std::vector<std::string> found;
    auto& window = const_cast<UIView&>(root);
    CGRect windowRect = root.convertRectToView(root.bounds(), nullptr);
    auto describe = [](const UILabel& label, const CGRect& rect, const std::string& what) {
        std::ostringstream os;
        os << label.className();
        if (auto holder = label.superview()) os << " in " << holder->className();
        os << " (" << rect.origin.x << " " << rect.origin.y << " " << rect.size.width << " " << rect.size.height << ") "
           << quoteText(label.text()) << ": " << what;
        return os.str();
    };
    std::function<void(const UIView&)> visit = [&](const UIView& view) {
        if (!visibleView(view)) return;
        for (const auto& sub : view.subviews()) visit(*sub);
        auto label = dynamic_cast<const UILabel*>(&view);
        if (!label || label->text().find_first_not_of(" \n\t") == std::string::npos) return;
        CGRect frame = view.convertRectToView(view.bounds(), nullptr);
        if (CGRectIsEmpty(frame)) return;
        DrawnText drawn = drawnText(*label);
        CGRect text = view.convertRectToView(drawn.rect, nullptr);
        // The blank above and below the glyphs of a line may be cut without cutting a glyph.
        double slackY = std::max(1.0, drawn.kept.lineHeight * 0.15), slackX = 1;
        // The clips that hold the text, innermost first: its own bounds (drawing never leaves them), the
        // ancestors that clip, the window. A scroll view that scrolls that way lets what it holds pass beyond
        // every clip outside it.
        bool scrollsX = false, scrollsY = false;
        std::string clippedBy;
        bool seen = true;
        for (const UIView* clip = &view; clip; clip = clip->superview().get()) {
            if (auto scroll = dynamic_cast<const UIScrollView*>(clip)) {
                CGRect b = scroll->bounds();
                UIEdgeInsets inset = scroll->contentInset();
                scrollsX = scrollsX || scroll->contentSize().width + inset.left + inset.right > b.size.width + 0.5;
                scrollsY = scrollsY || scroll->contentSize().height + inset.top + inset.bottom > b.size.height + 0.5;
            }
            bool isWindow = !clip->superview();
            if (clip != &view && !clip->clipsToBounds() && !isWindow) continue;
            CGRect area = isWindow ? windowRect : clip->convertRectToView(clip->bounds(), nullptr);
            if (!CGRectIntersectsRect(area, text)) {
                seen = false;
                break;
            }
            bool outX = !scrollsX && (CGRectGetMinX(text) < CGRectGetMinX(area) - slackX ||
                                      CGRectGetMaxX(text) > CGRectGetMaxX(area) + slackX);
            bool outY = !scrollsY && (CGRectGetMinY(text) < CGRectGetMinY(area) - slackY ||
                                      CGRectGetMaxY(text) > CGRectGetMaxY(area) + slackY);
            if ((outX || outY) && clippedBy.empty())
                clippedBy = clip == &view ? std::string("its own bounds")
                                          : isWindow ? std::string("the window") : "its ancestor " + clip->className();
        }
        if (!seen) return;
        // Under another view (a sheet, the keyboard, search results) it is not seen either.
        auto top = window.hitTest(CGPointMake(CGRectGetMidX(frame), CGRectGetMidY(frame)), nullptr);
        if (top && top.get() != &view && !view.isDescendantOfView(top.get()) && !top->isDescendantOfView(&view)) return;
        if (drawn.truncated) {
            std::string shown;
            for (const auto& line : drawn.kept.lines) shown += (shown.empty() ? "" : "\n") + line.text;
            found.push_back(describe(*label, frame, "truncated to " + quoteText(shown)));
        } else if (!clippedBy.empty()) {
            std::ostringstream os;
            os << "clipped by " << clippedBy << " (text at " << text.origin.x << " " << text.origin.y << " "
               << text.size.width << " " << text.size.height << ")";
            found.push_back(describe(*label, frame, os.str()));
        }
    };
    visit(root);
    return found;
}

}  // namespace platform

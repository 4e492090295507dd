#include "platform/ui/FitCheck.h"
#include <cmath>
#include <functional>
#include <sstream>
#include "platform/ui/UILabel.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UITextField.h"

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

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// The first place where the lines break a word: a line that ends where the text goes on without a blank (a word
// too wide for the width is broken between its characters). A line that ends with a hyphen or a dash breaks
// where the word may break. Empty when every break falls on a blank or a line break of the text.
std::string brokenWord(const std::string& text, const std::vector<TextLayout::Line>& lines) {
    size_t at = 0;
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        const std::string& line = lines[i].text;
        while (at < text.size() && isBlank(text[at]) && text.compare(at, line.size(), line) != 0) ++at;
        if (line.empty()) continue;
        if (text.compare(at, line.size(), line) != 0) return {};  // not laid out from the text
        at += line.size();
        if (at >= text.size() || isBlank(text[at])) continue;
        bool hyphen = line.back() == '-' || (line.size() >= 3 && (line.compare(line.size() - 3, 3, "\u2010") == 0 ||
                                                                   line.compare(line.size() - 3, 3, "\u2013") == 0 ||
                                                                   line.compare(line.size() - 3, 3, "\u2014") == 0));
        if (hyphen) continue;
        return quoteText(line) + " / " + quoteText(lines[i + 1].text);
    }
    return {};
}

// Whether a scroll view that pages rests between two of its pages (its offset no whole number of pages): it
// shows parts of two pages, and what it cuts no scrolling leaves as it is.
bool restsBetweenPages(const UIScrollView& scroll, bool across) {
    if (!scroll.isPagingEnabled()) return false;
    double offset = across ? scroll.bounds().origin.x : scroll.bounds().origin.y;
    double page = across ? scroll.bounds().size.width : scroll.bounds().size.height;
    return page > 0 && std::abs(offset - std::round(offset / page) * page) > 0.5;
}

// A text wholly outside the window (or outside a view that clips what it holds) is cut off, not merely out of
// sight, when what holds it is laid out across that side: the first of its holders inside the clip that the clip
// shows reaches past it, with no scroll view between
// that scrolls the way the text lies out (one that does brings it in, unless it pages and rests between two
// pages; a list scrolled up and down brings nothing in from the side; a panel parked wholly outside to slide in
// later has no holder across the side).
bool laidOutPastClip(const UIView& view, const CGRect& text, const UIView& clip, const CGRect& clipArea) {
    bool outX = CGRectGetMaxX(text) <= CGRectGetMinX(clipArea) || CGRectGetMinX(text) >= CGRectGetMaxX(clipArea);
    bool outY = CGRectGetMaxY(text) <= CGRectGetMinY(clipArea) || CGRectGetMinY(text) >= CGRectGetMaxY(clipArea);
    for (const UIView* holder = view.superview().get(); holder; holder = holder->superview().get()) {
        if (auto scroll = dynamic_cast<const UIScrollView*>(holder)) {
            CGRect b = scroll->bounds();
            UIEdgeInsets inset = scroll->contentInset();
            bool scrollsX = scroll->contentSize().width + inset.left + inset.right > b.size.width + 0.5 &&
                            !restsBetweenPages(*scroll, true);
            bool scrollsY = scroll->contentSize().height + inset.top + inset.bottom > b.size.height + 0.5 &&
                            !restsBetweenPages(*scroll, false);
            if ((outX && scrollsX) || (outY && scrollsY)) return false;
        }
        if (holder == &clip) break;
    }
    for (const UIView* holder = view.superview().get(); holder && holder != &clip; holder = holder->superview().get()) {
        CGRect area = holder->convertRectToView(holder->bounds(), nullptr);
        if (!CGRectIntersectsRect(area, clipArea)) continue;
        return CGRectGetMinX(area) < CGRectGetMinX(clipArea) - 1 || CGRectGetMaxX(area) > CGRectGetMaxX(clipArea) + 1 ||
               CGRectGetMinY(area) < CGRectGetMinY(clipArea) - 1 || CGRectGetMaxY(area) > CGRectGetMaxY(clipArea) + 1;
    }
    return false;
}

}  // namespace

CGRect labelTextRect(const UILabel& label) { return drawnText(label).rect; }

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
        // A field draws its placeholder itself, on one line cut with an ellipsis: a placeholder longer than the
        // field is the application's own words cut.
        if (auto field = dynamic_cast<const UITextField*>(&view); field && field->text().empty() && !field->placeholder().empty()) {
            CGRect room = field->placeholderRectForBounds(field->bounds());
            double wide = sizeWithFont(field->placeholder(), field->font()).width;
            if (wide > room.size.width + 1) {
                CGRect frame = view.convertRectToView(view.bounds(), nullptr);
                std::ostringstream os;
                os << field->className();
                if (auto holder = field->superview()) os << " in " << holder->className();
                os << " (" << frame.origin.x << " " << frame.origin.y << " " << frame.size.width << " "
                   << frame.size.height << ") placeholder " << quoteText(field->placeholder()) << ": truncated to "
                   << std::round(room.size.width) << " of its " << std::round(wide) << " points";
                found.push_back(os.str());
            }
        }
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
        const UIView* hiddenBy = nullptr;
        CGRect hidingArea = windowRect;
        for (const UIView* clip = &view; clip; clip = clip->superview().get()) {
            if (auto scroll = dynamic_cast<const UIScrollView*>(clip)) {
                CGRect b = scroll->bounds();
                UIEdgeInsets inset = scroll->contentInset();
                bool canX = scroll->contentSize().width + inset.left + inset.right > b.size.width + 0.5;
                bool canY = scroll->contentSize().height + inset.top + inset.bottom > b.size.height + 0.5;
                // One that pages rests only on whole pages: resting between two, or holding a text across the
                // line between two pages, it shows a text cut that no scrolling brings in whole.
                if (scroll->isPagingEnabled()) {
                    CGRect held = scroll->convertRectFromView(text, nullptr);
                    auto onOnePage = [](double from, double to, double page, double slack) {
                        return page <= 0 || to <= (std::floor((from + slack) / page) + 1) * page + slack;
                    };
                    canX = canX && !restsBetweenPages(*scroll, true) &&
                           onOnePage(CGRectGetMinX(held), CGRectGetMaxX(held), b.size.width, slackX);
                    canY = canY && !restsBetweenPages(*scroll, false) &&
                           onOnePage(CGRectGetMinY(held), CGRectGetMaxY(held), b.size.height, slackY);
                }
                scrollsX = scrollsX || canX;
                scrollsY = scrollsY || canY;
            }
            bool isWindow = !clip->superview();
            if (clip != &view && !clip->clipsToBounds() && !isWindow) continue;
            CGRect area = isWindow ? windowRect : clip->convertRectToView(clip->bounds(), nullptr);
            if (!CGRectIntersectsRect(area, text)) {
                seen = false;
                hiddenBy = clip;
                hidingArea = area;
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
        if (!seen) {
            if (hiddenBy && hiddenBy != &view && laidOutPastClip(view, text, *hiddenBy, hidingArea))
                found.push_back(describe(*label, frame, hiddenBy->superview()
                                                            ? "cut off by its ancestor " + hiddenBy->className() +
                                                                  ": its holder reaches past the ancestor's side"
                                                            : std::string("cut off by the window: its holder reaches past the window's side")));
            return;
        }
        // Under another view (a sheet, the keyboard, search results) it is not seen either.
        auto top = window.hitTest(CGPointMake(CGRectGetMidX(frame), CGRectGetMidY(frame)), nullptr);
        if (top && top.get() != &view && !view.isDescendantOfView(top.get()) && !top->isDescendantOfView(&view)) return;
        std::string broken = drawn.truncated ? std::string() : brokenWord(label->text(), drawn.kept.lines);
        if (drawn.truncated) {
            std::string shown;
            for (const auto& line : drawn.kept.lines) shown += (shown.empty() ? "" : "\n") + line.text;
            found.push_back(describe(*label, frame, "truncated to " + quoteText(shown)));
        } else if (!clippedBy.empty()) {
            std::ostringstream os;
            os << "clipped by " << clippedBy << " (text at " << text.origin.x << " " << text.origin.y << " "
               << text.size.width << " " << text.size.height << ")";
            found.push_back(describe(*label, frame, os.str()));
        } else if (!broken.empty()) {
            found.push_back(describe(*label, frame, "a word broken across lines: " + broken));
        }
    };
    visit(root);
    return found;
}

}  // namespace platform

#include "platform/ui/FitCheck.h"
#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <iomanip>
#include <sstream>
#include <tuple>
#include "platform/ui/CALayer.h"
#include "platform/ui/RecordingContext.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIPickerView.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UITableViewCell.h"
#include "platform/ui/UITextField.h"

namespace platform {

namespace {

// Where a text is drawn, in the coordinates it was laid out in, and the lines it keeps.
struct DrawnText {
    CGRect rect;
    // Each line kept, where it is drawn.
    std::vector<CGRect> lines;
    // Each line kept where it is laid out, and the transform that places that in the view.
    std::vector<CGRect> laidOut;
    CGAffineTransform transform = CGAffineTransformIdentity;
    TextLayout kept;
    bool truncated = false;
    // The characters of the lines kept that no font has a glyph for: each is drawn as a box of its code.
    std::vector<char32_t> withoutGlyph;
};

std::vector<char32_t> fitCharactersWithoutGlyph(const TextLayout& kept, const UIFont& font) {
    std::vector<char32_t> missing;
    auto measurer = TextMeasurer::current();
    for (const auto& line : kept.lines) {
        auto more = measurer->charactersWithoutGlyph(line.text, font);
        missing.insert(missing.end(), more.begin(), more.end());
    }
    return missing;
}

// The characters as their codes ("U+1F331 U+1F528").
std::string fitCodes(const std::vector<char32_t>& characters) {
    std::ostringstream os;
    os << std::uppercase << std::hex << std::setfill('0');
    for (char32_t c : characters) os << (os.tellp() > 0 ? " " : "") << "U+" << std::setw(4) << uint32_t(c);
    return os.str();
}

// Whether the lines kept show less than the whole text laid out across the same width: fewer lines, or the last
// one cut (an ellipsis, a cut word). The blanks a line ends with hang and are no loss.
bool fitKeptLess(const TextLayout& kept, const TextLayout& whole) {
    if (kept.lines.size() < whole.lines.size()) return true;
    if (kept.lines.empty() || whole.lines.empty()) return false;
    auto trimmed = [](std::string text) { return text.erase(text.find_last_not_of(" \t") + 1); };
    return trimmed(kept.lines.back().text) != trimmed(whole.lines.back().text);
}

// The lines of a layout placed as the drawing places them: downward from the rectangle's top, each aligned across
// its width (across the widest line when it gives none).
std::vector<CGRect> fitPlacedLines(const TextLayout& layout, const CGRect& rect, NSTextAlignment alignment) {
    std::vector<CGRect> placed;
    double y = rect.origin.y;
    double room = rect.size.width > 0 ? rect.size.width : layout.size.width;
    for (const auto& line : layout.lines) {
        double x = rect.origin.x;
        if (alignment == NSTextAlignment::Center) x += (room - line.width) / 2;
        else if (alignment == NSTextAlignment::Right) x += room - line.width;
        placed.push_back(CGRectMake(x, y, line.width, layout.lineHeight));
        y += layout.lineHeight;
    }
    return placed;
}

CGRect fitUnion(const std::vector<CGRect>& rects) {
    CGRect all = rects.empty() ? CGRectZero : rects.front();
    for (const auto& r : rects) all = CGRectUnion(all, r);
    return all;
}

DrawnText drawnText(const UILabel& label) {
    CGRect bounds = label.bounds();
    auto font = label.fontForDrawing();
    int lines = label.numberOfLines();
    DrawnText drawn;
    drawn.kept = TextLayout::make(label.text(), *font, {bounds.size.width, lines == 1 ? 0 : bounds.size.height},
                                  label.lineBreakMode(), lines);
    TextLayout whole = TextLayout::make(label.text(), *font, {bounds.size.width, 0}, label.lineBreakMode(), 0);
    drawn.truncated = fitKeptLess(drawn.kept, whole);
    drawn.withoutGlyph = fitCharactersWithoutGlyph(drawn.kept, *font);
    // Centred in its height, each line aligned across the whole width (UILabel::drawTextInRect).
    double height = drawn.kept.size.height;
    CGRect target = CGRectMake(bounds.origin.x, bounds.origin.y + (bounds.size.height - height) / 2, bounds.size.width, height);
    drawn.lines = drawn.laidOut = fitPlacedLines(drawn.kept, target, label.textAlignment());
    drawn.rect = drawn.lines.empty() ? CGRectMake(target.origin.x, target.origin.y, 0, height) : fitUnion(drawn.lines);
    return drawn;
}

// A text drawn through the drawing calls, laid out as the context lays it out: within the rectangle given (as many
// lines as its height holds, at least one), from its top.
DrawnText drawnText(const DrawnTextRun& run) {
    DrawnText drawn;
    drawn.kept = TextLayout::make(run.text, *run.font, run.given.size, run.mode, 0);
    TextLayout whole = TextLayout::make(run.text, *run.font, {run.given.size.width, 0}, run.mode, 0);
    drawn.truncated = fitKeptLess(drawn.kept, whole);
    drawn.withoutGlyph = fitCharactersWithoutGlyph(drawn.kept, *run.font);
    drawn.laidOut = fitPlacedLines(drawn.kept, run.given, run.alignment);
    drawn.transform = run.transform;
    for (const auto& line : drawn.laidOut) drawn.lines.push_back(CGRectApplyAffineTransform(line, run.transform));
    drawn.rect = fitUnion(drawn.lines);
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

// Where a text lies among the clips that hold it, innermost first: its own view's bounds (drawing never leaves
// them), the ancestors that clip, the window. A scroll view that scrolls that way lets what it holds pass beyond
// every clip outside it, and a wheel turns what it draws past its face into sight.
struct FitPlacement {
    bool seen = true;
    // The clip the text lies wholly outside (when not seen) and its area in window points.
    const UIView* hiddenBy = nullptr;
    CGRect hidingArea;
    // Whether what holds the text scrolls it into sight across and up and down (up to the clip that hides it).
    bool scrollsX = false, scrollsY = false;
    // The first clip that cuts it, in words; empty when none does.
    std::string clippedBy;
};

FitPlacement placeFitText(const UIView& view, const CGRect& text, double slackY, bool wheel) {
    const double slackX = 1;
    FitPlacement placed;
    placed.scrollsY = wheel;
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
            placed.scrollsX = placed.scrollsX || canX;
            placed.scrollsY = placed.scrollsY || canY;
        }
        bool isWindow = !clip->superview();
        if (clip != &view && !clip->clipsToBounds() && !isWindow) continue;
        CGRect area = clip->convertRectToView(clip->bounds(), nullptr);
        if (!CGRectIntersectsRect(area, text)) {
            placed.seen = false;
            placed.hiddenBy = clip;
            placed.hidingArea = area;
            return placed;
        }
        bool outX = !placed.scrollsX && (CGRectGetMinX(text) < CGRectGetMinX(area) - slackX ||
                                         CGRectGetMaxX(text) > CGRectGetMaxX(area) + slackX);
        bool outY = !placed.scrollsY && (CGRectGetMinY(text) < CGRectGetMinY(area) - slackY ||
                                         CGRectGetMaxY(text) > CGRectGetMaxY(area) + slackY);
        if ((outX || outY) && placed.clippedBy.empty())
            placed.clippedBy = clip == &view ? std::string("its own bounds")
                                             : isWindow ? std::string("the window") : "its ancestor " + clip->className();
    }
    return placed;
}

// A text judged for overlapping: where each of its lines lies in the window.
struct FitShownText {
    const UIView* view;
    std::string text;
    std::vector<CGRect> lines;
    double lineHeight;
    bool drawn;        // drawn by its view itself, not a label's text
    std::string said;  // how it is named
};

// Whether two texts' lines lie over each other: more than a sliver across and a quarter of a line up and down
// (lines set close may touch with the blank above and below their glyphs).
bool fitLinesOverlap(const FitShownText& a, const FitShownText& b) {
    double height = std::min(a.lineHeight, b.lineHeight) * 0.25;
    for (const auto& x : a.lines)
        for (const auto& y : b.lines) {
            CGRect common = CGRectIntersection(x, y);
            if (common.size.width > 2 && common.size.height > std::max(1.0, height)) return true;
        }
    return false;
}

// Whether a view is drawn in front of another that neither holds: below their common holder, the branch of the
// first comes later among its subviews.
bool fitDrawnInFront(const UIView& front, const UIView& back) {
    std::vector<const UIView*> frontPath, backPath;
    for (const UIView* v = &front; v; v = v->superview().get()) frontPath.insert(frontPath.begin(), v);
    for (const UIView* v = &back; v; v = v->superview().get()) backPath.insert(backPath.begin(), v);
    size_t common = 0;
    while (common < frontPath.size() && common < backPath.size() && frontPath[common] == backPath[common]) ++common;
    if (common == 0 || common == frontPath.size() || common == backPath.size()) return true;
    for (const auto& sub : frontPath[common - 1]->subviews()) {
        if (sub.get() == frontPath[common]) return false;
        if (sub.get() == backPath[common]) return true;
    }
    return true;
}

// The row a view drawing texts belongs to: the nearest table row holding it, else what holds it.
const UIView* fitRowOf(const UIView& view) {
    for (const UIView* row = &view; row; row = row->superview().get())
        if (dynamic_cast<const UITableViewCell*>(row)) return row;
    return view.superview() ? view.superview().get() : &view;
}

}  // namespace

CGRect labelTextRect(const UILabel& label) { return drawnText(label).rect; }

namespace {
std::string fitTrimmed(std::string text) { return text.erase(text.find_last_not_of(" \t") + 1); }

// The lines as read, each trimmed of the blanks it ends with and joined by a blank, empty ones left out.
std::string fitJoined(const std::vector<std::string>& lines) {
    std::string joined;
    for (const auto& line : lines) {
        std::string part = fitTrimmed(line);
        if (!part.empty()) joined += (joined.empty() ? "" : " ") + part;
    }
    return joined;
}

// The characters of a line that lie wholly within the window's columns `from` to `to` (with a point of slack, as
// the clipping check allows), the line drawn from `left` across `width` window points: measured by the measurer
// the layout measured with, so a cut falls where the drawing shows it.
std::string fitCharactersWithin(const TextLayout::Line& line, const UIFont& font, double left, double width, double from,
                                double to) {
    const double slack = 1;
    auto measurer = TextMeasurer::current();
    double scale = line.width > 0 ? width / line.width : 1;
    std::string kept, prefix;
    double start = 0;
    for (auto character : utf8Characters(line.text)) {
        prefix += character;
        double end = measurer->lineWidth(prefix, font) * scale;
        if (left + start >= from - slack && left + end <= to + slack) kept += character;
        start = end;
    }
    return kept;
}

// What a person reads of the lines kept where the view shows them: within its bounds, every ancestor that clips,
// the window and the clip its drawing set (`clip`, in the view's coordinates). A line whose glyphs a side above
// or below cuts (beyond the blank around them that the clipping check allows) is not read; a line cut at its
// left or right is read from the first to the last character wholly in sight. Lines all in sight read as
// `whole`, the text as its layout reads it.
std::string fitTextInSight(const UIView& view, const DrawnText& drawn, const UIFont& font,
                           const std::optional<CGRect>& clip, const std::string& whole) {
    const double slackX = 1, slackY = std::max(1.0, drawn.kept.lineHeight * 0.15);
    std::optional<CGRect> clipArea;
    if (clip) clipArea = view.convertRectToView(*clip, nullptr);
    std::vector<std::string> read;
    bool cut = false;
    for (size_t i = 0; i < drawn.kept.lines.size() && i < drawn.laidOut.size(); ++i) {
        const auto& line = drawn.kept.lines[i];
        CGRect at = view.convertRectToView(CGRectApplyAffineTransform(drawn.laidOut[i], drawn.transform), nullptr);
        CGRect sight = partInSight(view, at);
        if (clipArea) sight = CGRectIntersection(sight, *clipArea);
        bool rowInSight = !CGRectIsEmpty(sight) &&
                          CGRectGetMinY(sight) - CGRectGetMinY(at) <= slackY && CGRectGetMaxY(at) - CGRectGetMaxY(sight) <= slackY;
        if (!rowInSight) {
            cut = cut || fitTrimmed(line.text).find_first_not_of(" \t") != std::string::npos;
            continue;
        }
        if (CGRectGetMinX(sight) - CGRectGetMinX(at) <= slackX && CGRectGetMaxX(at) - CGRectGetMaxX(sight) <= slackX) {
            read.push_back(line.text);
            continue;
        }
        std::string part = fitCharactersWithin(line, font, CGRectGetMinX(at), at.size.width, CGRectGetMinX(sight),
                                               CGRectGetMaxX(sight));
        cut = cut || fitTrimmed(part) != fitTrimmed(line.text);
        read.push_back(part);
    }
    if (cut) return fitJoined(read);
    return drawn.truncated ? fitJoined(read) : whole;
}
}  // namespace

std::string labelTextAsRead(const UILabel& label) {
    if (label.text().find_first_not_of(" \n\t") == std::string::npos) return label.text();
    return fitTextInSight(label, drawnText(label), *label.fontForDrawing(), std::nullopt, label.text());
}

std::string drawnTextAsRead(const UIView& view, const DrawnTextRun& run) {
    if (!run.font) return run.text;
    return fitTextInSight(view, drawnText(run), *run.font, run.clip, run.text);
}

std::string quoteText(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        if (c == '\n') out += "\\n";
        else out += c;
    }
    return out + "\"";
}

std::optional<std::vector<std::string>> knownUnfittedTexts(const std::string& path) {
    std::ifstream in(path);
    if (!in) return std::nullopt;
    std::vector<std::string> texts;
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#') texts.push_back(line);
    return texts;
}

bool namesKnownUnfitted(const std::string& unfitted, const std::vector<std::string>& known) {
    return std::any_of(known.begin(), known.end(), [&](const std::string& text) {
        return unfitted.find(quoteText(text) + ": ") != std::string::npos ||
               unfitted.find(quoteText(text) + " at (") != std::string::npos;
    });
}

std::vector<DrawnTextRun> drawnTextRuns(const UIView& view) {
    std::vector<DrawnTextRun> runs;
    auto drawn = view.layer() ? view.layer()->drawnContent() : nullptr;
    if (!drawn) return runs;
    CGAffineTransform ctm = CGAffineTransformIdentity;
    std::optional<CGRect> clip;
    std::vector<std::pair<CGAffineTransform, std::optional<CGRect>>> saved;
    using Kind = RecordingContext::Kind;
    for (const auto& op : drawn->ops()) {
        const auto& v = op.numbers;
        switch (op.kind) {
        case Kind::SaveGState: saved.emplace_back(ctm, clip); break;
        case Kind::RestoreGState:
            if (!saved.empty()) {
                std::tie(ctm, clip) = saved.back();
                saved.pop_back();
            }
            break;
        case Kind::TranslateCTM: ctm = CGAffineTransformTranslate(ctm, v[0], v[1]); break;
        case Kind::ScaleCTM: ctm = CGAffineTransformScale(ctm, v[0], v[1]); break;
        case Kind::RotateCTM: ctm = CGAffineTransformRotate(ctm, v[0]); break;
        case Kind::ConcatCTM: ctm = CGAffineTransformConcat({v[0], v[1], v[2], v[3], v[4], v[5]}, ctm); break;
        case Kind::ClipToRect: {
            CGRect area = CGRectApplyAffineTransform(CGRectMake(v[0], v[1], v[2], v[3]), ctm);
            clip = clip ? CGRectIntersection(*clip, area) : area;
            break;
        }
        case Kind::DrawText:
            if (op.text.find_first_not_of(" \n\t") != std::string::npos) {
                DrawnTextRun run;
                run.text = op.text;
                run.font = op.font;
                run.given = CGRectMake(v[0], v[1], v[2], v[3]);
                run.transform = ctm;
                run.mode = NSLineBreakMode(int(v[4]));
                run.alignment = NSTextAlignment(int(v[5]));
                CGRect rect = run.given;
                // Drawn at a point: as wide and high as its one line.
                if ((rect.size.width <= 0 || rect.size.height <= 0) && op.font) rect.size = sizeWithFont(op.text, op.font);
                run.rect = CGRectApplyAffineTransform(rect, ctm);
                run.clip = clip;
                runs.push_back(std::move(run));
            }
            break;
        default: break;  // draws no text, moves nothing and clips to no rectangle
        }
    }
    return runs;
}

CGRect partInSight(const UIView& view, const CGRect& rectInWindow) {
    CGRect part = rectInWindow;
    for (const UIView* clip = &view; clip && !CGRectIsEmpty(part); clip = clip->superview().get()) {
        if (clip != &view && clip->superview() && !clip->clipsToBounds()) continue;
        part = CGRectIntersection(part, clip->convertRectToView(clip->bounds(), nullptr));
    }
    return part;
}

std::vector<std::string> unfittedTexts(const UIView& root) {
    std::vector<std::string> found;
    std::vector<FitShownText> shown;
    auto& window = const_cast<UIView&>(root);
    auto frameText = [](const CGRect& r) {
        std::ostringstream os;
        os << "(" << r.origin.x << " " << r.origin.y << " " << r.size.width << " " << r.size.height << ")";
        return os.str();
    };
    auto holderText = [&](const UIView& view) {
        std::string said = view.className();
        if (auto holder = view.superview()) said += " in " + holder->className();
        return said + " " + frameText(view.convertRectToView(view.bounds(), nullptr));
    };
    // Under another view (a sheet, the keyboard, search results) a text is not seen; a label of its own row laid
    // over it is a text over a text, which the overlapping below names.
    auto covered = [&](const UIView& view, const CGRect& rect) {
        auto top = window.hitTest(CGPointMake(CGRectGetMidX(rect), CGRectGetMidY(rect)), nullptr);
        if (!top || top.get() == &view || view.isDescendantOfView(top.get()) || top->isDescendantOfView(&view)) return false;
        // A touch passes through a label to what lies behind it: that view does not cover the label.
        if (!fitDrawnInFront(*top, view)) return false;
        return !(dynamic_cast<const UILabel*>(&view) == nullptr && dynamic_cast<const UILabel*>(top.get()) &&
                 top->isDescendantOfView(fitRowOf(view)));
    };
    auto toWindow = [](const UIView& view, std::vector<CGRect> rects) {
        for (auto& r : rects) r = view.convertRectToView(r, nullptr);
        return rects;
    };
    // What is wrong with a text seen where it is drawn: cut, clipped or a word broken; and characters shown as
    // boxes of their codes, which no reader takes for what was written.
    auto judge = [&](const std::string& said, const std::string& text, const DrawnText& drawn, const CGRect& at,
                     const std::string& clippedBy) {
        if (drawn.truncated) {
            std::string kept;
            for (const auto& line : drawn.kept.lines) kept += (kept.empty() ? "" : "\n") + line.text;
            found.push_back(said + ": truncated to " + quoteText(kept));
        } else if (!clippedBy.empty()) {
            found.push_back(said + ": clipped by " + clippedBy + " (text at " + frameText(at).substr(1));
        } else if (std::string broken = brokenWord(text, drawn.kept.lines); !broken.empty()) {
            found.push_back(said + ": a word broken across lines: " + broken);
        }
        if (!drawn.withoutGlyph.empty())
            found.push_back(said + ": drawn as boxes, no font has " + fitCodes(drawn.withoutGlyph));
    };
    std::function<void(const UIView&)> visit = [&](const UIView& view) {
        if (!visibleView(view)) return;
        for (const auto& sub : view.subviews()) visit(*sub);
        // A field draws its placeholder itself, on one line cut with an ellipsis: a placeholder longer than the
        // field is the application's own words cut. What it shows of typed text scrolls within it.
        if (auto field = dynamic_cast<const UITextField*>(&view)) {
            if (!field->text().empty() || field->placeholder().empty()) return;
            CGRect room = field->placeholderRectForBounds(field->bounds());
            double wide = sizeWithFont(field->placeholder(), field->font()).width;
            if (wide > room.size.width + 1) {
                std::ostringstream os;
                os << holderText(view) << " placeholder " << quoteText(field->placeholder()) << ": truncated to "
                   << std::round(room.size.width) << " of its " << std::round(wide) << " points";
                found.push_back(os.str());
            }
            return;
        }
        CGRect frame = view.convertRectToView(view.bounds(), nullptr);
        if (CGRectIsEmpty(frame)) return;
        auto label = dynamic_cast<const UILabel*>(&view);
        if (label && label->text().find_first_not_of(" \n\t") != std::string::npos) {
            DrawnText drawn = drawnText(*label);
            CGRect text = view.convertRectToView(drawn.rect, nullptr);
            std::string said = holderText(view) + " " + quoteText(label->text());
            FitPlacement placed = placeFitText(view, text, std::max(1.0, drawn.kept.lineHeight * 0.15), false);
            if (!placed.seen) {
                if (placed.hiddenBy && placed.hiddenBy != &view &&
                    laidOutPastClip(view, text, *placed.hiddenBy, placed.hidingArea))
                    found.push_back(said + (placed.hiddenBy->superview()
                                                ? ": cut off by its ancestor " + placed.hiddenBy->className() +
                                                      ": its holder reaches past the ancestor's side"
                                                : std::string(": cut off by the window: its holder reaches past the window's side")));
            } else if (!covered(view, frame)) {
                judge(said, label->text(), drawn, text, placed.clippedBy);
                shown.push_back({&view, label->text(), toWindow(view, drawn.lines), drawn.kept.lineHeight, false, said});
            }
        }
        // The texts the view draws itself (a label's own text judged above).
        bool wheel = dynamic_cast<const UIPickerView*>(&view) || dynamic_cast<const UIDatePicker*>(&view);
        for (const auto& run : drawnTextRuns(view)) {
            if (!run.font || (label && run.text == label->text())) continue;
            DrawnText drawn = drawnText(run);
            if (drawn.lines.empty()) continue;
            CGRect text = view.convertRectToView(drawn.rect, nullptr);
            std::string said = holderText(view) + " draws " + quoteText(run.text) + " at " + frameText(text);
            double slackY = std::max(1.0, drawn.kept.lineHeight * 0.15);
            FitPlacement placed = placeFitText(view, text, slackY, wheel);
            if (!placed.seen) {
                // Wholly past its own view's side, where its drawing never shows it: unless the view scrolls or
                // turns it in that way, nobody ever reads it.
                CGRect own = placed.hidingArea;
                bool pastX = CGRectGetMaxX(text) <= CGRectGetMinX(own) || CGRectGetMinX(text) >= CGRectGetMaxX(own);
                bool pastY = CGRectGetMaxY(text) <= CGRectGetMinY(own) || CGRectGetMinY(text) >= CGRectGetMaxY(own);
                if (placed.hiddenBy == &view && ((pastX && !placed.scrollsX) || (pastY && !placed.scrollsY)))
                    found.push_back(said + ": cut off by its own bounds: drawn wholly past its view's side");
                else if (placed.hiddenBy && placed.hiddenBy != &view &&
                         laidOutPastClip(view, text, *placed.hiddenBy, placed.hidingArea))
                    found.push_back(said + ": cut off by " +
                                    (placed.hiddenBy->superview() ? "its ancestor " + placed.hiddenBy->className()
                                                                  : std::string("the window")) +
                                    ": its holder reaches past the side");
                continue;
            }
            if (covered(view, text)) continue;
            // What the drawing clipped itself to cuts it as its bounds would.
            std::string clippedBy = placed.clippedBy;
            if (run.clip) {
                CGRect area = view.convertRectToView(*run.clip, nullptr);
                if (!CGRectIntersectsRect(area, text)) continue;  // clipped away on purpose: never shown
                bool outX = !placed.scrollsX && (CGRectGetMinX(text) < CGRectGetMinX(area) - 1 ||
                                                 CGRectGetMaxX(text) > CGRectGetMaxX(area) + 1);
                bool outY = !placed.scrollsY && (CGRectGetMinY(text) < CGRectGetMinY(area) - slackY ||
                                                 CGRectGetMaxY(text) > CGRectGetMaxY(area) + slackY);
                if ((outX || outY) && clippedBy.empty()) clippedBy = "its own drawing's clip";
            }
            judge(said, run.text, drawn, text, clippedBy);
            shown.push_back({&view, run.text, toWindow(view, drawn.lines), drawn.kept.lineHeight, true, said});
        }
    };
    visit(root);
    // A drawn text over another text of its view's drawing, or over a label's text in its row. The same text
    // drawn twice a little apart is a shadow or an engraving under it.
    for (size_t i = 0; i < shown.size(); ++i) {
        const FitShownText& text = shown[i];
        if (!text.drawn) continue;
        const UIView* unit = fitRowOf(*text.view);
        for (size_t j = 0; j < shown.size(); ++j) {
            const FitShownText& other = shown[j];
            if (j == i || other.text == text.text) continue;
            bool sameDrawing = other.drawn && other.view == text.view && j > i;
            bool labelInRow = !other.drawn && other.view != text.view && other.view->isDescendantOfView(unit);
            if ((sameDrawing || labelInRow) && fitLinesOverlap(text, other))
                found.push_back(text.said + ": overlaps " + quoteText(other.text) + " at " +
                                frameText(fitUnion(other.lines)));
        }
    }
    return found;
}

}  // namespace platform

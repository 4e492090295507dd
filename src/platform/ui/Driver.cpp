#include "platform/ui/Driver.h"
#include <poll.h>
#include <unistd.h>
#include "platform/ui/DriverGestureCommands.h"
#include "platform/ui/FitCheck.h"
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include "platform/ClassRegistry.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/RunLoop.h"
#include "platform/ui/AddressBook.h"
#include "platform/ui/CAAnimation.h"
#include "platform/ui/BarcodeReader.h"
#include "platform/ui/RecordingContext.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIPickerView.h"
#include "platform/ui/UISearchBar.h"
#include "platform/ui/UISegmentedControl.h"
#include "platform/ui/UITabBarController.h"
#include "platform/ui/UITableViewCell.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UIWords.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/URLNavigator.h"
#include "platform/Mutex.h"

namespace platform {

namespace {

double number(const std::string& word, const std::string& what) {
    if (auto value = Driver::parseNumber(word)) return *value;
    throw DriverError(what + " must be a number, not '" + word + "'");
}

// A whole number that fits a long (a tag, a count); an error naming what it is for otherwise, never a conversion
// out of range.
long wholeNumber(const std::string& word, const std::string& what) {
    double value = number(word, what);
    if (value != std::floor(value) || value < double(LONG_MIN) || value >= -double(LONG_MIN))
        throw DriverError(what + " must be a whole number between " + std::to_string(LONG_MIN) + " and " +
                          std::to_string(LONG_MAX) + ", not '" + word + "'");
    return long(value);
}

// A span of time for a wait or a sleep: from none to a day.
double seconds(const std::string& word, const std::string& what) {
    double value = number(word, what);
    if (value < 0 || value > 86400) throw DriverError(what + " must be between 0 and 86400 seconds, not '" + word + "'");
    return value;
}

void expectArgs(const Driver::Arguments& args, size_t min, size_t max, const std::string& usage) {
    if (args.size() < min || args.size() > max) throw DriverError("usage: " + usage);
}

std::string quoted(const std::string& text) { return quoteText(text); }

bool visible(const UIView& view) { return !view.isHidden() && view.alpha() >= 0.01; }

// Whether a point of the window where the view draws (the centre of its text, of itself) is in a person's sight:
// inside the window and inside every view holding it that clips to its bounds (a scroll view, a clipping
// container). A row scrolled out of its list, or a page of a row of pages lying beyond the window's side, is
// drawn where nobody sees it. A text counts as shown when its centre is in sight: a little cut at an edge still
// reads, one cut through its middle does not.
bool driverPointInSight(const UIView& view, CGPoint point) {
    for (const UIView* clip = &view; clip; clip = clip->superview().get()) {
        if (clip->superview() && !clip->clipsToBounds()) continue;
        CGRect area = clip->convertRectToView(clip->bounds(), nullptr);
        if (point.x < CGRectGetMinX(area) || point.x > CGRectGetMaxX(area) || point.y < CGRectGetMinY(area) ||
            point.y > CGRectGetMaxY(area))
            return false;
    }
    return true;
}

// What an alert or action sheet says, as its box draws it: its title, message and buttons, the empty ones left
// out. Read from the drawing, not from what was set: what a person reads is what the box last drew.
std::vector<std::string> driverAlertTexts(UIAlertBase& alert) { return alert.textsAsDrawn(); }

CGPoint driverMiddle(const CGRect& rect) { return CGPointMake(CGRectGetMidX(rect), CGRectGetMidY(rect)); }

// Whether what the view shows is in sight: a label by the middle of its text where it draws it (a short price
// right-aligned in a wide label lies at its right end), any other view by its centre. A view of no width or no
// height draws nothing of its own (a label collapsed to hide its text keeps the text): nothing of it is seen.
bool driverViewInSight(const UIView& view) {
    if (CGRectIsEmpty(view.bounds())) return false;
    auto label = dynamic_cast<const UILabel*>(&view);
    CGRect shows = label && !label->text().empty() ? labelTextRect(*label) : view.bounds();
    return driverPointInSight(view, view.convertPointToView(driverMiddle(shows), nullptr));
}

// A whole non-negative number, or none.
std::optional<long> index(const std::string& word) {
    if (word.empty() || word.size() > 9 || !std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return std::stol(word);
}

// The tab controller shown: the first one from the root through what is presented and each container's shown
// child.
std::shared_ptr<UITabBarController> shownTabController(const std::shared_ptr<UIViewController>& root) {
    for (auto controller = root; controller;) {
        if (auto tabs = std::dynamic_pointer_cast<UITabBarController>(controller)) return tabs;
        auto next = controller->presentedViewController();
        controller = next ? next : controller->topSubcontroller();
    }
    return nullptr;
}

// Relative luminance of a pixel (sRGB), 0 for black to 1 for white.
double luminance(const Bitmap::RGBA& pixel) {
    auto linear = [](int channel) {
        double c = channel / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(pixel.r) + 0.7152 * linear(pixel.g) + 0.0722 * linear(pixel.b);
}

double contrastRatio(double a, double b) { return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05); }

// Whether the text drawn in the rectangle (window points) can be told from its ground: the most common colour
// there is taken as the ground, and some pixels must stand out from it. Text the colour of its ground draws no
// such pixel at all; anti-aliased text in any readable colour draws many.
bool standsOut(const UIImage& picture, const CGRect& rect) {
    const Bitmap& bitmap = picture.bitmap();
    double scale = picture.scale() > 0 ? picture.scale() : 1;
    int x0 = std::max(0, int(std::floor(rect.origin.x * scale))), y0 = std::max(0, int(std::floor(rect.origin.y * scale)));
    int x1 = std::min(bitmap.width, int(std::ceil((rect.origin.x + rect.size.width) * scale)));
    int y1 = std::min(bitmap.height, int(std::ceil((rect.origin.y + rect.size.height) * scale)));
    if (x0 >= x1 || y0 >= y1) return true;  // nothing of it is in the picture
    std::map<uint32_t, int> counts;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            auto p = bitmap.rgbaAt(x, y);
            ++counts[uint32_t(p.r >> 3) << 10 | uint32_t(p.g >> 3) << 5 | uint32_t(p.b >> 3)];
        }
    uint32_t ground = std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
    double groundLuminance = luminance({int((ground >> 10) & 31) << 3 | 4, int((ground >> 5) & 31) << 3 | 4, int(ground & 31) << 3 | 4, 255});
    constexpr double kMinimumContrast = 1.5;
    constexpr int kMinimumPixels = 4;
    int standing = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (contrastRatio(luminance(bitmap.rgbaAt(x, y)), groundLuminance) >= kMinimumContrast && ++standing >= kMinimumPixels)
                return true;
    return false;
}

// The texts of the window (labels, and what fields show) drawn so that they cannot be told from their ground,
// described by class, frame and text.
std::vector<std::string> illegibleTexts(const UIView& root, const UIImage& picture) {
    std::vector<std::string> found;
    auto& window = const_cast<UIView&>(root);
    // A text that another view lies over (a table of search results over the list it searches, the keyboard)
    // is not seen, so it is not read: the view a touch at its centre reaches is neither it, nor inside it, nor
    // one that holds it.
    auto covered = [&](const UIView& view, const CGRect& rect) {
        auto top = window.hitTest(CGPointMake(CGRectGetMidX(rect), CGRectGetMidY(rect)), nullptr);
        return top && top.get() != &view && !view.isDescendantOfView(top.get()) && !top->isDescendantOfView(&view);
    };
    std::function<void(const UIView&)> visit = [&](const UIView& view) {
        if (!visible(view)) return;
        std::string text;
        if (auto label = dynamic_cast<const UILabel*>(&view)) text = label->text();
        else if (auto field = dynamic_cast<const UITextField*>(&view)) text = field->displayedText();
        bool blank = std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\n' || c == '\t'; });
        CGRect rect = view.convertRectToView(view.bounds(), nullptr);
        if (!blank && !CGRectIsEmpty(rect) && driverViewInSight(view) && !standsOut(picture, rect) &&
            !covered(view, rect)) {
            std::ostringstream os;
            os << view.className() << " (" << rect.origin.x << " " << rect.origin.y << " " << rect.size.width << " "
               << rect.size.height << ") " << quoted(text);
            found.push_back(os.str());
        }
        for (const auto& sub : view.subviews()) visit(*sub);
    };
    visit(root);
    return found;
}

// Keeps the warnings and errors logged while it lives (their text, without the level and function), passing
// every line on to where it went before.
class LogCapture {
public:
    explicit LogCapture(std::vector<std::string>& lines) {
        // Taken out first, so that the new sink never reads it while it is being set.
        previous_ = log::setSink(nullptr);
        log::setSink([this, &lines](LogLevel level, const std::string& line) {
            if (level >= LogLevel::Warning) {
                size_t text = line.find("): ");
                lines.push_back(text == std::string::npos ? line : line.substr(text + 3));
            }
            if (previous_) previous_(level, line);
            else std::fprintf(stderr, "%s\n", line.c_str());
        });
    }
    ~LogCapture() { log::setSink(std::move(previous_)); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

private:
    log::Sink previous_;
};

// What a wait for a view saw when it gave up, so that a failed run can be read from its log: the texts (or, for
// "label", the accessibility labels) of the visible views of the key window, frontmost last, each once and at
// most 40 of them; and the alert on top, which covers the window.
std::string whatIsSeen(const std::string& by) {
    std::vector<std::string> seen;
    std::function<void(const UIView&)> visit = [&](const UIView& view) {
        if (!visible(view) || seen.size() >= 40) return;
        std::string word = by == "label" ? view.accessibilityLabel() : Driver::textOf(view);
        bool inSight = driverViewInSight(view);
        if (!word.empty() && inSight && std::find(seen.begin(), seen.end(), word) == seen.end()) seen.push_back(word);
        for (const auto& sub : view.subviews()) visit(*sub);
    };
    if (auto window = UIWindow::keyWindow()) visit(*window);
    std::string list;
    for (const auto& word : seen) list += (list.empty() ? "" : ", ") + quoted(word.size() > 60 ? word.substr(0, 60) + "..." : word);
    std::string said = "; the window shows " + std::string(by == "label" ? "the labels " : "") + (list.empty() ? "nothing" : list);
    if (auto alert = UIAlertBase::topAlert()) said += "; an alert is on top: " + quoted(alert->title());
    return said;
}

// Whether the shown text is the value: the same text, or the value standing in it as a whole ("Euro 24.99" in
// "Euro 24.99 / Stück", never "Euro 4.99" in "Euro 24.99"): no letter, digit, point or comma joins it on either
// side.
bool showsValue(const std::string& text, const std::string& value) {
    if (text == value) return true;
    if (value.empty()) return false;
    auto joins = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == ',' || (c & 0x80); };
    for (size_t at = text.find(value); at != std::string::npos; at = text.find(value, at + 1)) {
        bool before = at > 0 && joins(text[at - 1]) && joins(value.front());
        size_t end = at + value.size();
        bool after = end < text.size() && joins(text[end]) && joins(value.back());
        if (!before && !after) return true;
    }
    return false;
}

// The texts a view draws itself (a row drawn in one pass, a picker's wheel, a drawn card), with their places in
// the view's coordinates: its last drawing's text operations, placed by the transforms before them.
// With joinLines, also the lines that pieces drawn apart make (see below).
// Each as a person reads it, cut where its drawing cuts it, unless the cut is a known fault (knownUnfitted): such a
// text is read whole, as `expect fitted` passes over it.
// The texts whose misfit is a known fault of a screen awaiting its mend, listed in the file
// SHOPCLIENT_KNOWN_UNFITTED names. A file named that cannot be read is an error: reading none would check more
// than its scripts expect and fail somewhere else.
std::vector<std::string> driverKnownUnfitted() {
    const char* path = std::getenv("SHOPCLIENT_KNOWN_UNFITTED");
    if (!path || !*path) return {};
    auto read = knownUnfittedTexts(path);
    if (!read) throw DriverError(std::string("cannot read the known unfitted texts of SHOPCLIENT_KNOWN_UNFITTED: ") + path);
    return *read;
}
bool driverIsKnownUnfitted(const std::string& text, const std::vector<std::string>& known) {
    return std::find(known.begin(), known.end(), text) != known.end();
}
std::vector<std::pair<std::string, CGRect>> drawnTexts(const UIView& view, bool joinLines = true,
                                                       const std::vector<std::string>& known = {}) {
    std::vector<std::pair<std::string, CGRect>> texts;
    for (const auto& run : drawnTextRuns(view)) {
        std::string read = drawnTextAsRead(view, run);
        texts.emplace_back(driverIsKnownUnfitted(run.text, known) ? run.text : read, run.rect);
    }
    // Text drawn in pieces (a word at a time, as simple HTML is) is also read as the line it makes: the pieces of
    // one line joined from left to right, a blank where a gap lies between them.
    if (!joinLines) return texts;
    std::map<long, std::vector<std::pair<std::string, CGRect>>> lines;
    for (const auto& piece : texts) lines[std::lround(CGRectGetMidY(piece.second))].push_back(piece);
    for (auto& [middle, pieces] : lines) {
        if (pieces.size() < 2) continue;
        std::sort(pieces.begin(), pieces.end(), [](auto& a, auto& b) { return a.second.origin.x < b.second.origin.x; });
        std::string line = pieces.front().first;
        CGRect rect = pieces.front().second;
        for (size_t i = 1; i < pieces.size(); ++i) {
            bool gap = pieces[i].second.origin.x > CGRectGetMaxX(pieces[i - 1].second) + 1;
            if (gap && line.back() != ' ' && pieces[i].first.front() != ' ') line += ' ';
            line += pieces[i].first;
            rect = CGRectUnion(rect, pieces[i].second);
        }
        texts.emplace_back(line, rect);
    }
    return texts;
}

// The visible texts of the window with their place in window points: what labels, buttons and fields show, and
// the texts views draw themselves. A text lying under another view (a sheet, the keyboard), or whose centre lies
// outside the window or outside a clipping view holding it (scrolled away), is not seen.
struct ShownText {
    const UIView* view;
    std::string text;
    CGRect rect;
    const UIView* cell;  // the table row holding it, if any
};
// A label's text is read as it is drawn too (see drawnTexts).
std::string driverTextAsRead(const UIView& view, const std::vector<std::string>& known) {
    std::string text = Driver::textOf(view);
    auto label = dynamic_cast<const UILabel*>(&view);
    if (!label || driverIsKnownUnfitted(text, known)) return text;
    return labelTextAsRead(*label);
}
// True when `view` is drawn over `other`, neither holding the other: of the two branches below their nearest
// common holder, the view's comes later among that holder's subviews (which draw in order, the last on top).
bool drawnOver(const UIView& view, const UIView& other) {
    const UIView* branch = &view;
    for (auto holder = view.superview(); holder; branch = holder.get(), holder = holder->superview()) {
        if (!other.isDescendantOfView(holder.get())) continue;
        if (&other == holder.get()) return false;  // the other holds the view
        const UIView* otherBranch = &other;
        while (otherBranch->superview().get() != holder.get()) otherBranch = otherBranch->superview().get();
        for (const auto& sub : holder->subviews()) {
            if (sub.get() == otherBranch) return true;  // the other's branch first: the view's is drawn over it
            if (sub.get() == branch) return false;
        }
        return false;
    }
    return false;
}
// Whether the view, seen at the opacity its holders leave it, puts something a person sees at the point (window
// points) of its bounds: a background that is not mostly see-through, a picture, or a drawing that fills or
// paints a picture there. A view that draws nothing (a holder of other views) hides nothing beneath it.
bool driverDrawsAt(const UIView& view, double alpha, CGPoint point) {
    const auto& background = view.backgroundColor();
    if (background && background->alpha() * alpha >= 0.5) return true;
    const auto& layer = view.layer();
    if (!layer || alpha < 0.5) return false;
    if (layer->contents()) return true;
    const auto& drawn = layer->drawnContent();
    if (!drawn) return false;
    using Kind = RecordingContext::Kind;
    const CGPoint at = view.convertPointFromView(point, nullptr);
    bool moved = false;  // a drawing that moves its coordinates: its rectangles are not in the view's points
    for (const auto& op : drawn->ops()) {
        if (op.kind == Kind::TranslateCTM || op.kind == Kind::ScaleCTM || op.kind == Kind::RotateCTM ||
            op.kind == Kind::ConcatCTM)
            moved = true;
        else if (op.kind == Kind::DrawPDFPage || op.kind == Kind::DrawLinearGradient)
            return true;
        else if ((op.kind == Kind::FillRect || op.kind == Kind::DrawImage) && op.numbers.size() >= 4 &&
                 (moved || CGRectContainsPoint(CGRectMake(op.numbers[0], op.numbers[1], op.numbers[2], op.numbers[3]), at)))
            return true;
    }
    return false;
}
std::vector<ShownText> shownTexts(UIView& window, const std::vector<std::string>& known = {}) {
    // The visible views in the order they are drawn (a view before its subviews, those in order), each with the
    // end of its own views in that order: every view after them is drawn over it. Of them, those that may draw
    // something over a text, with where they lie in the window.
    std::vector<size_t> ownViewsEnd;
    struct Painter {
        size_t at;
        const UIView* view;
        double alpha;
        CGRect area;
    };
    std::vector<Painter> painters;
    std::function<void(const UIView&, double)> order = [&](const UIView& view, double alpha) {
        if (!visible(view)) return;
        alpha *= view.alpha();
        const size_t at = ownViewsEnd.size();
        ownViewsEnd.push_back(0);
        const auto& layer = view.layer();
        if (view.backgroundColor() || (layer && (layer->contents() || (layer->drawnContent() && !layer->drawnContent()->empty()))))
            painters.push_back({at, &view, alpha, view.convertRectToView(view.bounds(), nullptr)});
        for (const auto& sub : view.subviews()) order(*sub, alpha);
        ownViewsEnd[at] = ownViewsEnd.size();
    };
    order(window, 1);
    std::vector<ShownText> shown;
    auto add = [&](const UIView& view, const std::string& text, const CGRect& rect, bool inSight, const UIView* cell,
                   size_t overFrom) {
        if (text.empty() || !inSight) return;
        const CGPoint middle = CGPointMake(CGRectGetMidX(rect), CGRectGetMidY(rect));
        // A touch at the text's middle finds a view laid over it that takes touches (a sheet, the keyboard). A
        // view that takes no touches (a label, a picture) is passed by, so the view a touch finds may lie beneath
        // the text (a count laid over a map): that one covers nothing.
        auto top = window.hitTest(middle, nullptr);
        bool covered = top && top.get() != &view && !view.isDescendantOfView(top.get()) &&
                       !top->isDescendantOfView(&view) && !drawnOver(view, *top);
        // Whatever it does with touches, a view drawn later that paints over the text's middle hides it (a
        // picture flying over a list, a view with touches off). It paints over the middle and around it, half the
        // text's height across: a line drawn through the text (an old price struck out) leaves it readable.
        const double reach = std::min(rect.size.width, rect.size.height) / 4;
        const CGPoint around[] = {middle, CGPointMake(middle.x, middle.y - reach), CGPointMake(middle.x, middle.y + reach),
                                  CGPointMake(middle.x - reach, middle.y), CGPointMake(middle.x + reach, middle.y)};
        auto over = std::lower_bound(painters.begin(), painters.end(), overFrom,
                                     [](const Painter& painter, size_t at) { return painter.at < at; });
        for (; !covered && over != painters.end(); ++over)
            covered = std::all_of(std::begin(around), std::end(around), [&](CGPoint point) {
                return CGRectContainsPoint(over->area, point) &&
                       CGRectContainsPoint(over->view->bounds(), over->view->convertPointFromView(point, nullptr)) &&
                       driverPointInSight(*over->view, point) && driverDrawsAt(*over->view, over->alpha, point);
            });
        if (!covered) shown.push_back({&view, text, rect, cell});
    };
    size_t next = 0;  // the view's place in that order: the walk below meets the visible views in the same order
    std::function<void(const UIView&, const UIView*)> visit = [&](const UIView& view, const UIView* cell) {
        if (!visible(view)) return;
        const size_t overFrom = ownViewsEnd[next++];
        if (dynamic_cast<const UITableViewCell*>(&view)) cell = &view;
        if (!Driver::textOf(view).empty())
            add(view, driverTextAsRead(view, known), view.convertRectToView(view.bounds(), nullptr),
                driverViewInSight(view), cell, overFrom);
        else
            for (const auto& [drawn, rect] : drawnTexts(view, true, known)) {
                CGRect at = view.convertRectToView(rect, nullptr);
                add(view, drawn, at, driverPointInSight(view, driverMiddle(at)), cell, overFrom);
            }
        for (const auto& sub : view.subviews()) visit(*sub, cell);
    };
    visit(window, nullptr);
    return shown;
}

// The texts drawn beneath the view by others that its frame meets: a view drawn before it (earlier in the
// window's order, not its ancestor) whose own or drawn text lies under it, as a map's grid labels under a label
// laid over the map. Answers them as "TEXT" at (x, y, w, h).
std::vector<std::string> textsCoveredBy(UIView& window, const UIView& over) {
    std::vector<std::string> covered;
    const CGRect area = over.convertRectToView(over.bounds(), nullptr);
    bool reached = false;
    // Only what is in sight counts: a text scrolled out of its list or cut away by a clipping box lies beneath
    // nothing.
    auto note = [&](const UIView& view, const std::string& text, const CGRect& rect) {
        CGRect common = CGRectIntersection(partInSight(view, rect), area);
        if (text.empty() || common.size.width <= 0 || common.size.height <= 0) return;
        std::ostringstream place;
        place << quoted(text) << " at (" << rect.origin.x << ", " << rect.origin.y << ", " << rect.size.width << ", "
              << rect.size.height << ")";
        covered.push_back(place.str());
    };
    std::function<void(const UIView&)> visit = [&](const UIView& view) {
        if (reached || !visible(view)) return;
        if (&view == &over) {
            reached = true;
            return;
        }
        if (!over.isDescendantOfView(&view)) {
            std::string text = Driver::textOf(view);
            if (!text.empty())
                note(view, text, view.convertRectToView(view.bounds(), nullptr));
            else
                // Each piece where it is drawn: a line joined from pieces spans the gaps between them.
                for (const auto& [drawn, rect] : drawnTexts(view, false))
                    note(view, drawn, view.convertRectToView(rect, nullptr));
        }
        for (const auto& sub : view.subviews()) visit(*sub);
    };
    visit(window);
    return covered;
}

// Whether what a person would press at the view is enabled, and whether it is drawn so: a bar button by its
// item (drawn faded when disabled), a control by its own state. Empty when the view is neither.
struct EnabledState {
    bool known = false;
    bool enabled = false;
    bool looksEnabled = false;
};
EnabledState enabledStateOf(const UIView& found) {
    for (const UIView* view = &found; view; view = view->superview().get()) {
        if (auto bar = dynamic_cast<const UIBarButtonView*>(view); bar && bar->item()) {
            double alpha = 1;
            for (const UIView* up = bar; up; up = up->superview().get()) alpha *= up->alpha();
            return {true, bar->item()->isEnabled(), alpha > (1 + UIBarButtonView::kDisabledAlpha) / 2};
        }
        if (auto control = dynamic_cast<const UIControl*>(view)) return {true, control->isEnabled(), control->isEnabled()};
    }
    return {};
}

// Checks that the value is shown beside the caption: on its line (the middle of one within the other) or in its
// table row when that row shows one thing (at most kOneThingRowHeight high). Answers what is shown there
// instead, or that no caption is shown; empty when the value is there.
constexpr double kOneThingRowHeight = 100;
std::string valueBeside(UIView& window, const std::string& caption, const std::string& value) {
    auto shown = shownTexts(window, driverKnownUnfitted());
    std::vector<std::string> instead;
    bool captionSeen = false;
    for (const auto& c : shown) {
        if (c.text != caption) continue;
        captionSeen = true;
        for (const auto& v : shown) {
            // A view's own drawn texts stand beside each other; a label inside a button is the button's text.
            if (&v == &c || (v.view != c.view && (v.view->isDescendantOfView(c.view) || c.view->isDescendantOfView(v.view))))
                continue;
            // On its line: the middle of one lies within the other's height (lines set close touch, no more).
            auto within = [](double y, const CGRect& r) { return y >= CGRectGetMinY(r) && y <= CGRectGetMaxY(r); };
            bool sameLine = within(CGRectGetMidY(v.rect), c.rect) || within(CGRectGetMidY(c.rect), v.rect);
            // A row of one thing (an article, a setting) holds its values wherever they stand in it; a taller
            // one (a bill of many lines) is read line by line.
            bool sameRow = c.cell && v.cell == c.cell && c.cell->bounds().size.height <= kOneThingRowHeight;
            if (!sameLine && !sameRow) continue;
            if (showsValue(v.text, value)) return {};
            if (std::find(instead.begin(), instead.end(), v.text) == instead.end()) instead.push_back(v.text);
        }
    }
    if (!captionSeen) return "no text " + quoted(caption) + " is shown";
    std::string list;
    for (const auto& text : instead) list += (list.empty() ? "" : ", ") + quoted(text);
    return "beside " + quoted(caption) + " the window shows " + (list.empty() ? "nothing" : list) + ", not " + quoted(value);
}

// What the frontmost wheel (a date picker or a picker of rows) shows in its middle band: the chosen date in the
// picker's locale, or each wheel's chosen row. Empty when no wheel is shown.
std::vector<std::string> chosenOnWheel(UIView& window) {
    std::vector<std::string> chosen;
    std::function<void(const UIView&)> visit = [&](const UIView& view) {
        if (!visible(view)) return;
        if (auto dates = dynamic_cast<const UIDatePicker*>(&view)) {
            auto rows = dates->rowTexts();
            chosen = {rows.empty() ? dates->displayedText() : rows[rows.size() / 2]};
        } else if (auto picker = dynamic_cast<const UIPickerView*>(&view)) {
            chosen.clear();
            for (long component = 0; component < picker->numberOfComponents(); ++component) {
                long row = picker->selectedRowInComponent(component);
                if (row < 0) continue;
                std::string title = picker->titleForRow(row, component);
                if (title.empty())
                    if (auto shownRow = picker->viewShownForRow(row)) title = Driver::textOf(*shownRow);
                chosen.push_back(title);
            }
        }
        // Later subviews lie on top: the last wheel met is the frontmost.
        for (const auto& sub : view.subviews()) visit(*sub);
    };
    visit(window);
    return chosen;
}

// What the window shows, as far as a picture of it says it: each visible text with its place, each picture
// view's picture. Two equal ones a while apart mean the values shown have settled.
std::string shownState(UIView& window) {
    std::ostringstream os;
    for (const auto& shown : shownTexts(window))
        os << std::lround(shown.rect.origin.x) << ',' << std::lround(shown.rect.origin.y) << ' ' << shown.text << '\n';
    std::function<void(const UIView&)> visit = [&](const UIView& view) {
        if (!visible(view)) return;
        if (auto picture = dynamic_cast<const UIImageView*>(&view))
            os << "picture " << static_cast<const void*>(picture) << ' ' << static_cast<const void*>(picture->image().get()) << '\n';
        for (const auto& sub : view.subviews()) visit(*sub);
    };
    visit(window);
    return os.str();
}

// The first line of one state that the other lacks (what changed), for an error.
std::string firstChange(const std::string& before, const std::string& after) {
    std::istringstream in(after);
    for (std::string line; std::getline(in, line);)
        if (before.find(line + "\n") == std::string::npos) return line;
    return "a text or picture went away";
}

std::string tabTitle(const std::shared_ptr<UIViewController>& tab) {
    if (!tab->title().empty()) return tab->title();
    auto item = tab->tabBarItem();
    return item ? item->title() : std::string();
}

}  // namespace

Driver::Driver(std::ostream& out, std::ostream& err) : out_(out), err_(err) {
    registerBuiltins();
    // Nothing of the key window moves (a picture flying to the basket, a view sliding in): a picture taken now is
    // the one that stays.
    registerCondition("still", std::function<std::string()>([]() -> std::string {
        auto root = UIWindow::keyWindow();
        if (!root) return {};
        std::string moving;
        std::function<void(const UIView&)> visit = [&](const UIView& view) {
            if (!moving.empty()) return;
            if (!CALayerAnimations::keys(*view.layer()).empty()) moving = view.className() + " is animated";
            for (const auto& sub : view.subviews()) visit(*sub);
        };
        visit(*root);
        return moving;
    }));
    allNotifications_ = NotificationCenter::defaultCenter().addObserver("", nullptr, [this](const Notification& n) {
        platform::MutexLock lock(seenMutex_);
        ++seen_[n.name];
    });
}

Driver::~Driver() = default;

void Driver::registerCommand(const std::string& name, std::string usage, Command command, Kind kind) {
    commands_[name] = {std::move(usage), std::move(command), false, kind};
}

void Driver::registerTestCommand(const std::string& name, std::string usage, Command command, Kind kind) {
    commands_[name] = {std::move(usage), std::move(command), true, kind};
}

void Driver::registerCondition(const std::string& name, std::function<bool()> condition) {
    conditions_[name] = {[condition = std::move(condition)] { return condition() ? std::string() : std::string("-"); }, false};
}

void Driver::registerCondition(const std::string& name, std::function<std::string()> pending) {
    conditions_[name] = {std::move(pending), true};
}

std::string Driver::busyWith() const {
    std::string busy = readiness_ ? readiness_() : std::string();
    return busy.empty() ? std::string() : " (the application is busy: " + busy + ")";
}

std::string Driver::usage() const {
    std::string text, tests;
    for (const auto& [name, entry] : commands_) (entry.testOnly ? tests : text) += entry.usage + "\n";
    if (!tests.empty()) text += "test only (a test's server and checks):\n" + tests;
    return text;
}

namespace {
// Replaces ${NAME} by what lookup answers for it, and ${NAME:-WORDS} by WORDS when lookup answers nothing; a name
// with neither is an error (a path built from it would silently point elsewhere).
std::string expandVariables(const std::string& line,
                            const std::function<std::optional<std::string>(const std::string&)>& lookup) {
    std::string out;
    for (size_t i = 0; i < line.size(); ++i) {
        size_t close;
        if (line.compare(i, 2, "${") == 0 && (close = line.find('}', i + 2)) != std::string::npos) {
            std::string name = line.substr(i + 2, close - i - 2);
            std::optional<std::string> fallback;
            if (size_t dash = name.find(":-"); dash != std::string::npos) {
                fallback = name.substr(dash + 2);
                name.erase(dash);
            }
            auto value = lookup(name);
            if (!value) value = fallback;
            if (!value) throw DriverError("${" + name + "} is not set");
            out += *value;
            i = close;
        } else {
            out += line[i];
        }
    }
    return out;
}

std::optional<std::string> environmentVariable(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    return value ? std::optional<std::string>(value) : std::nullopt;
}
}  // namespace

std::optional<double> Driver::parseNumber(const std::string& word) {
    try {
        size_t used = 0;
        double value = std::stod(word, &used);
        if (used == word.size() && std::isfinite(value)) return value;
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

Driver::Arguments Driver::split(const std::string& line) { return splitWords(expandVariables(line, environmentVariable)); }

std::string Driver::expand(const std::string& line) const {
    return expandVariables(line, [this](const std::string& name) {
        for (auto scope = variables_.rbegin(); scope != variables_.rend(); ++scope)
            if (auto it = scope->find(name); it != scope->end()) return std::optional<std::string>(it->second);
        return environmentVariable(name);
    });
}

Driver::Arguments Driver::splitWords(const std::string& line) {
    Arguments words;
    std::string word;
    bool inWord = false, inQuotes = false;
    for (size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (inQuotes) {
            if (c == '"') {
                inQuotes = false;
            } else if (c == '\\' && i + 1 < line.size()) {
                char n = line[++i];
                word += n == 'n' ? '\n' : n == 't' ? '\t' : n;
            } else {
                word += c;
            }
            continue;
        }
        if (c == '#') break;
        if (c == ' ' || c == '\t' || c == '\r') {
            if (inWord) words.push_back(std::move(word));
            word.clear();
            inWord = false;
            continue;
        }
        inWord = true;
        if (c == '"') inQuotes = true;
        else word += c;
    }
    if (inQuotes) throw DriverError("unterminated quotes");
    if (inWord) words.push_back(std::move(word));
    return words;
}

int Driver::runFile(const std::string& path) {
    std::ifstream in(path);
    if (!in) {
        err_ << path << ": cannot read the script\n";
        return 1;
    }
    scripts_.push_back(path);
    int status = run(in, path);
    scripts_.pop_back();
    return status;
}

bool Driver::runNumberedLine(const std::string& line, const std::string& name, size_t number) {
    try {
        runLine(line);
        return true;
    } catch (const std::exception& e) {
        err_ << name << ":" << number << ": " << e.what() << "\n";
        return false;
    }
}

int Driver::run(std::istream& in, const std::string& name) {
    std::string line;
    size_t number = 0;
    while (std::getline(in, line))
        if (!runNumberedLine(line, name, ++number)) return 1;
    return 0;
}

int Driver::runInput(int fd, const std::string& name) {
    auto loop = RunLoop::main();
    std::string pending;
    size_t number = 0;
    bool ended = false, failed = false;
    for (;;) {
        for (size_t newline; (newline = pending.find('\n')) != std::string::npos;) {
            std::string line = pending.substr(0, newline);
            pending.erase(0, newline + 1);
            if (!runNumberedLine(line, name, ++number)) failed = true;
        }
        if (ended) {
            if (!pending.empty() && !runNumberedLine(pending, name, ++number)) failed = true;
            return failed ? 1 : 0;
        }
        pollfd input{fd, POLLIN, 0};
        int ready = ::poll(&input, 1, 0);
        if (ready < 0 && errno != EINTR) {
            err_ << name << ": cannot read: " << std::strerror(errno) << "\n";
            return 1;
        }
        if (ready <= 0) {
            // Nothing typed yet: the screens go on meanwhile (loads arrive, animations end, timers fire).
            loop->runFor(Clock::fromSeconds(0.02));
            UIView::runUpdatePass();
            continue;
        }
        char chunk[4096];
        ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got > 0) pending.append(chunk, size_t(got));
        else if (got == 0 || (errno != EINTR && errno != EAGAIN)) ended = true;
    }
}

void Driver::runLine(const std::string& line) {
    Arguments words = splitWords(expand(line));
    if (words.empty()) return;
    auto it = commands_.find(words.front());
    if (it == commands_.end()) throw DriverError("unknown command '" + words.front() + "' (help lists the commands)");
    Arguments args(words.begin() + 1, words.end());
    settle();
    if (it->second.kind == Kind::Acts) waitBeforeActing(words.front());
    it->second.command(*this, args);
    settle();
}

void Driver::waitBeforeActing(const std::string& command) {
    if (!beforeActing_) return;
    std::string pending = beforeActing_();
    if (pending.empty()) return;
    try {
        waitFor([&] { return (pending = beforeActing_()).empty(); }, defaultTimeout_,
                "the application to let '" + command + "' act");
    } catch (const DriverError& e) {
        throw DriverError(std::string(e.what()) + " (still: " + pending + ")");
    }
}

std::shared_ptr<UIWindow> Driver::window() const {
    auto w = UIWindow::keyWindow();
    if (!w) throw DriverError("there is no key window");
    return w;
}

void Driver::settle() {
    RunLoop::main()->runPending();
    UIView::runUpdatePass();
    RunLoop::main()->runPending();
    // What ran last may have changed the views (a picture arrived and its row put a button on): a person sees
    // the window laid out and drawn after it, so the command does too.
    UIView::runUpdatePass();
}

void Driver::waitFor(const std::function<bool()>& predicate, double timeout, const std::string& what) {
    auto loop = RunLoop::main();
    auto deadline = loop->now() + Clock::fromSeconds(timeout);
    settle();
    while (!predicate()) {
        if (loop->now() >= deadline) throw DriverError("timed out after " + std::to_string(timeout) + " s waiting for " + what);
        loop->runFor(Clock::fromSeconds(0.02));
        UIView::runUpdatePass();
    }
}

std::string Driver::textOf(const UIView& view) {
    if (auto label = dynamic_cast<const UILabel*>(&view)) return label->text();
    if (auto button = dynamic_cast<const UIButton*>(&view)) return button->currentTitle();
    if (auto field = dynamic_cast<const UITextField*>(&view)) return field->displayedText();
    if (auto text = dynamic_cast<const UITextView*>(&view)) return text->text();
    return {};
}

std::vector<Driver::Match> Driver::matches(const std::string& by, const std::string& value, bool all) const {
    auto root = window();
    std::vector<Match> found;
    // Frontmost first: the later subviews lie on top.
    std::function<bool(const std::shared_ptr<UIView>&)> visit = [&](const std::shared_ptr<UIView>& v) {
        if (!visible(*v)) return false;
        const auto& subs = v->subviews();
        for (auto it = subs.rbegin(); it != subs.rend(); ++it)
            if (visit(*it)) return true;
        CGRect b = v->bounds();
        CGPoint centre{CGRectGetMidX(b), CGRectGetMidY(b)};
        // A segment titled with the value: touched at its own centre.
        auto segmentMatches = [&](const UISegmentedControl& segments) {
            for (long i = 0; i < segments.numberOfSegments(); ++i)
                if (segments.titleForSegmentAtIndex(i) == value) {
                    CGRect r = segments.rectForSegment(i);
                    centre = {CGRectGetMidX(r), CGRectGetMidY(r)};
                    return true;
                }
            return false;
        };
        bool match = false;
        if (by == "text") {
            if (textOf(*v) == value) match = true;
            else if (auto field = std::dynamic_pointer_cast<UITextField>(v); field && field->text().empty())
                match = field->placeholder() == value;
            else if (auto segments = std::dynamic_pointer_cast<UISegmentedControl>(v))
                match = segmentMatches(*segments);
        } else if (by == "button") {
            // What a person presses by its title: a button, a bar button, or a segment of a segmented control
            // (the application's push buttons are one-segment controls); never a label or a title with the same
            // words, so a screen whose title and button read alike is driven by its button.
            if (auto button = std::dynamic_pointer_cast<UIButton>(v)) {
                match = button->currentTitle() == value;
            } else if (auto bar = std::dynamic_pointer_cast<UIBarButtonView>(v)) {
                match = (bar->item() && bar->item()->title() == value) || (bar->label() && bar->label()->text() == value);
            } else if (auto segments = std::dynamic_pointer_cast<UISegmentedControl>(v)) {
                match = segmentMatches(*segments);
            }
        } else if (by == "label") {
            match = v->accessibilityLabel() == value;
        } else if (by == "tag") {
            match = std::to_string(v->tag()) == value && v->tag() != 0;
        } else {
            throw DriverError("find views by text, label, tag or button, not '" + by + "'");
        }
        if (!match) return false;
        // Out of sight (scrolled away, beyond the window's side): not what a person finds there; another view
        // of the same words may be. A segment is judged at its own centre.
        CGPoint at = v->convertPointToView(centre, nullptr);
        if (std::dynamic_pointer_cast<UISegmentedControl>(v) ? !driverPointInSight(*v, at) : !driverViewInSight(*v))
            return false;
        found.push_back({v, at});
        return !all;
    };
    visit(root);
    return found;
}

std::shared_ptr<UIView> Driver::find(const std::string& by, const std::string& value, CGPoint* tapPoint) const {
    auto found = matches(by, value, false);
    if (found.empty()) return nullptr;
    if (tapPoint) *tapPoint = found.front().point;
    return found.front().view;
}

std::shared_ptr<UIView> Driver::findToTap(const std::string& by, const std::string& value, CGPoint& tapPoint) const {
    auto root = window();
    auto place = [](const Match& m) {
        CGRect f = m.view->convertRectToView(m.view->bounds(), nullptr);
        std::ostringstream os;
        os << m.view->className() << " (" << f.origin.x << " " << f.origin.y << " " << f.size.width << " "
           << f.size.height << ")";
        return os.str();
    };
    std::vector<Match> reached;
    std::vector<std::string> covered;
    for (auto& m : matches(by, value, true)) {
        // A view inside one already taken (a button's own title label) is the same thing a person presses.
        if (std::any_of(reached.begin(), reached.end(), [&](const Match& r) {
                return m.view->isDescendantOfView(r.view.get()) || r.view->isDescendantOfView(m.view.get());
            }))
            continue;
        // A touch there goes to the view, to what it holds, or to what holds it (a label in a row), or passes a
        // view that takes no touches to one drawn beneath it (a count laid over the map). A view drawn over the
        // match that takes the touch (the waiting overlay, a sheet) keeps it from ever reaching the match.
        auto top = root->hitTest(m.point, nullptr);
        if (top && top.get() != m.view.get() && !top->isDescendantOfView(m.view.get()) &&
            !m.view->isDescendantOfView(top.get()) && !drawnOver(*m.view, *top)) {
            covered.push_back(place(m) + " under " + top->className());
            continue;
        }
        reached.push_back(m);
    }
    std::string what = by + " " + quoted(value);
    if (reached.size() > 1) {
        std::string names;
        for (const auto& m : reached) names += (names.empty() ? "" : ", ") + place(m);
        throw DriverError("several views with " + what + " are seen: " + names);
    }
    if (reached.empty()) {
        if (covered.empty()) return nullptr;
        std::string names;
        for (const auto& c : covered) names += (names.empty() ? "" : ", ") + c;
        throw DriverError("no view with " + what + " a touch reaches: " + names);
    }
    tapPoint = reached.front().point;
    return reached.front().view;
}


std::string Driver::describeTree(const UIView& root) {
    std::ostringstream os;
    std::function<void(const UIView&, int)> line = [&](const UIView& v, int depth) {
        CGRect f = v.frame();
        os << std::string(size_t(depth) * 2, ' ') << v.className() << " (" << f.origin.x << " " << f.origin.y << " "
           << f.size.width << " " << f.size.height << ")";
        if (v.tag() != 0) os << " tag=" << v.tag();
        std::string text = textOf(v);
        if (!text.empty()) os << " text=" << quoted(text);
        if (auto field = dynamic_cast<const UITextField*>(&v); field && !field->placeholder().empty())
            os << " placeholder=" << quoted(field->placeholder());
        if (!v.accessibilityLabel().empty()) os << " label=" << quoted(v.accessibilityLabel());
        if (v.isHidden()) os << " hidden";
        if (v.isFirstResponder()) os << " first-responder";
        os << "\n";
        for (const auto& sub : v.subviews()) line(*sub, depth + 1);
    };
    line(root, 0);
    return os.str();
}

void Driver::addView(const Arguments& args) {
    static const std::string usage = "add view|label|button|field|textview|switch [key=value ...]";
    if (args.empty()) throw DriverError("usage: " + usage);
    const std::string& kind = args[0];
    std::shared_ptr<UIView> view;
    std::shared_ptr<UIView> parent = window();
    bool framed = false;
    if (kind == "view") view = std::make_shared<UIView>();
    else if (kind == "label") view = std::make_shared<UILabel>();
    else if (kind == "button") view = UIButton::buttonWithType(UIButtonType::RoundedRect);
    else if (kind == "field") {
        auto field = std::make_shared<UITextField>();
        field->setBorderStyle(UITextBorderStyle::RoundedRect);
        view = field;
    } else if (kind == "textview") view = std::make_shared<UITextView>();
    else if (kind == "switch") view = std::make_shared<UISwitch>();
    else throw DriverError("usage: " + usage);
    for (size_t i = 1; i < args.size(); ++i) {
        size_t eq = args[i].find('=');
        if (eq == std::string::npos) throw DriverError("expected key=value, not '" + args[i] + "'");
        std::string key = args[i].substr(0, eq), value = args[i].substr(eq + 1);
        if (key == "frame") {
            std::vector<double> v;
            std::stringstream ss(value);
            for (std::string part; std::getline(ss, part, ',');) v.push_back(number(part, "frame"));
            if (v.size() != 4) throw DriverError("frame=x,y,width,height");
            view->setFrame(CGRectMake(v[0], v[1], v[2], v[3]));
            framed = true;
        } else if (key == "tag") {
            view->setTag(wholeNumber(value, "tag"));
        } else if (key == "label") {
            view->setAccessibilityLabel(value);
        } else if (key == "in") {
            parent = find("tag", value);
            if (!parent) throw DriverError("no view with tag " + value);
        } else if (key == "text") {
            if (auto l = std::dynamic_pointer_cast<UILabel>(view)) l->setText(value);
            else if (auto b = std::dynamic_pointer_cast<UIButton>(view)) b->setTitle(value, UIControlStateNormal);
            else if (auto f = std::dynamic_pointer_cast<UITextField>(view)) f->setText(value);
            else if (auto t = std::dynamic_pointer_cast<UITextView>(view)) t->setText(value);
            else throw DriverError("a " + kind + " has no text");
        } else if (key == "placeholder") {
            auto f = std::dynamic_pointer_cast<UITextField>(view);
            if (!f) throw DriverError("only fields have a placeholder");
            f->setPlaceholder(value);
        } else if (key == "secure") {
            auto f = std::dynamic_pointer_cast<UITextField>(view);
            if (!f) throw DriverError("only fields are secure");
            f->setSecureTextEntry(value == "yes" || value == "1");
        } else if (key == "notify") {
            // A control posts the notification when it is used (a button tapped, a switch turned, a field's
            // return key).
            auto c = std::dynamic_pointer_cast<UIControl>(view);
            if (!c) throw DriverError("only controls notify");
            c->addTarget(
                this, [value](UIControl& sender, const UIEvent*) { NotificationCenter::defaultCenter().post(value, &sender); },
                UIControlEventTouchUpInside | UIControlEventValueChanged | UIControlEventEditingDidEndOnExit);
        } else if (key == "background") {
            unsigned rgb = 0;
            if (value.size() != 7 || value[0] != '#' || std::sscanf(value.c_str() + 1, "%6x", &rgb) != 1)
                throw DriverError("background=#rrggbb");
            view->setBackgroundColor(UIColor::colorWithRed(((rgb >> 16) & 255) / 255.0, ((rgb >> 8) & 255) / 255.0,
                                                           (rgb & 255) / 255.0));
        } else {
            throw DriverError("unknown key '" + key + "'");
        }
    }
    // Given no frame, a view takes the size its content needs where it stands: one of no size would show nothing.
    if (!framed) view->sizeToFit();
    parent->addSubview(view);
}

void Driver::registerApplicationCommands(URLNavigator& navigator) {
    URLNavigator* nav = &navigator;
    registerCommand("open", "open URL  (an application URL)", [nav](Driver& d, const Arguments& a) {
        expectArgs(a, 1, 1, "open URL");
        const std::string& url = a[0];
        auto match = nav->urlMap().match(url);
        // A URL one of the application's own routes takes waits until the application is ready for it; one that
        // no route takes is an error at once.
        if (d.readiness_ && match.entry && match.entry->pattern != "*") {
            std::string busy;
            try {
                d.waitFor([&] { return (busy = d.readiness_()).empty(); }, d.defaultTimeout_, "the application to be ready");
            } catch (const DriverError&) {
                throw DriverError("cannot open " + url + ": the application is not ready (still: " + busy + ")");
            }
        }
        // Only the catch-all entry takes it: the application has no screen of its own for the URL.
        if (!match.entry || match.entry->pattern == "*") {
            if (!match.entry || !nav->openURL(url)) throw DriverError("no such route: " + url);
            d.settle();
            return;
        }
        std::vector<std::string> logged;
        bool opened = false;
        {
            // What the route says while it fails (a factory names the screen class it could not make) goes into
            // the error as well as the log.
            LogCapture capture(logged);
            opened = static_cast<bool>(nav->openURL(url));
        }
        if (!opened) {
            std::string why;
            if (!match.entry->className.empty() && !ClassRegistry::shared().hasClass(match.entry->className))
                why = "the screen " + match.entry->className + " is not built yet";
            else
                for (const auto& line : logged) why += (why.empty() ? "" : "; ") + line;
            throw DriverError("not available: " + url + (why.empty() ? "" : " (" + why + ")"));
        }
        d.settle();
    });
    registerCommand("back", "back  (pops the top navigation stack, else dismisses what is presented)",
                    [nav](Driver& d, const Arguments& a) {
                        expectArgs(a, 0, 0, "back");
                        auto navigation = nav->topNavigationController();
                        auto top = nav->topViewController();
                        if (navigation && navigation->viewControllers().size() > 1) {
                            navigation->popViewControllerAnimated(false);
                        } else if (top && top->presentingViewController()) {
                            top->dismissViewController(false);
                        } else {
                            throw DriverError("nothing to go back from");
                        }
                        d.settle();
                    });
    registerCommand("tab", "tab INDEX|TITLE  (chooses a tab of the tab bar shown)", [nav](Driver& d, const Arguments& a) {
        expectArgs(a, 1, 1, "tab INDEX|TITLE");
        auto tabs = shownTabController(nav->rootViewController());
        if (!tabs) throw DriverError("no tab bar is shown");
        const auto& controllers = tabs->viewControllers();
        std::optional<long> chosen = index(a[0]);
        if (!chosen)
            for (size_t i = 0; i < controllers.size(); ++i)
                if (tabTitle(controllers[i]) == a[0]) chosen = long(i);
        if (!chosen || *chosen >= long(controllers.size())) throw DriverError("no tab " + quoted(a[0]));
        // A tab that has a button of its own is chosen as a person would, asking the delegate; the others are
        // behind "More".
        if (controllers.size() <= UITabBarController::kMaxButtons || *chosen < long(UITabBarController::kMaxButtons) - 1)
            tabs->tapButton(size_t(*chosen));
        else
            tabs->setSelectedIndex(*chosen);
        d.settle();
    });
    registerCommand("alert", "alert TITLE|INDEX  (presses a button of the alert or action sheet on top)",
                    [](Driver& d, const Arguments& a) {
                        expectArgs(a, 1, 1, "alert TITLE|INDEX");
                        auto alert = UIAlertBase::topAlert();
                        if (!alert) throw DriverError("no alert is shown");
                        long button = alert->indexOfButtonWithTitle(a[0]);
                        if (button < 0) button = index(a[0]).value_or(-1);
                        if (!alert->pressButton(button)) throw DriverError("the alert has no button " + quoted(a[0]));
                        d.settle();
                    });
    registerCommand("scan", "scan FILE  or  scan code TEXT [TYPE]  (to the code reader running now)",
                    [](Driver& d, const Arguments& a) {
                        expectArgs(a, 1, 3, "scan FILE  or  scan code TEXT [TYPE]");
                        BarcodeReader* reader = BarcodeReader::running();
                        if (!reader) throw DriverError("no code reader is running");
                        bool taken = false;
                        if (a[0] == "code" && a.size() >= 2) {
                            taken = reader->scanTypedCode(a[1], a.size() == 3 ? a[2] : "EAN-13");
                        } else {
                            expectArgs(a, 1, 1, "scan FILE  or  scan code TEXT [TYPE]");
                            taken = reader->scanImageFile(a[0]);
                        }
                        if (!taken) throw DriverError("the code reader took no code from " + quoted(a.back()));
                        d.settle();
                    });
    registerCommand("contact", "contact FILE [INDEX]  or  contact value INDEX  (the people picker shown: a person "
                               "of a vCard file, or a value of the person's card)",
                    [nav](Driver& d, const Arguments& a) {
                        expectArgs(a, 1, 2, "contact FILE [INDEX]  or  contact value INDEX");
                        auto top = nav->topViewController();
                        if (a[0] == "value" && a.size() == 2) {
                            auto card = std::dynamic_pointer_cast<ABPersonViewController>(top);
                            if (!card) throw DriverError("no person card is shown");
                            auto properties = card->displayedProperties();
                            long i = index(a[1]).value_or(-1);
                            if (properties.empty() || !card->selectValue(properties.front(), i))
                                throw DriverError("the card has no value " + quoted(a[1]));
                        } else {
                            std::shared_ptr<ABPeoplePickerNavigationController> picker;
                            for (auto c = top; c && !picker; c = c->parentViewController())
                                picker = std::dynamic_pointer_cast<ABPeoplePickerNavigationController>(c);
                            if (!picker) throw DriverError("no people picker is shown");
                            if (auto error = picker->loadPeopleFromVCardFile(a[0])) throw DriverError(error->message());
                            long i = a.size() == 2 ? index(a[1]).value_or(-1) : 0;
                            if (i < 0 || !picker->selectPerson(size_t(i)))
                                throw DriverError("the contact file has no person " + (a.size() == 2 ? a[1] : "0"));
                        }
                        d.settle();
                    });
}

void Driver::registerBuiltins() {
    registerGestureCommands(*this);
    registerCommand("window", "window WIDTH HEIGHT  (a key window of that size, white)", [](Driver& d, const Arguments& a) {
        expectArgs(a, 2, 2, "window WIDTH HEIGHT");
        d.ownWindow_ = std::make_shared<UIWindow>(CGRectMake(0, 0, number(a[0], "width"), number(a[1], "height")));
        d.ownWindow_->setBackgroundColor(UIColor::whiteColor());
        d.ownWindow_->makeKeyAndVisible();
    }, Kind::Looks);
    registerCommand("add", "add view|label|button|field|textview|switch [frame=x,y,w,h] [tag=N] [label=L] [text=T] "
                           "[placeholder=P] [secure=yes] [notify=NAME] [background=#rrggbb] [in=TAG]",
                    [](Driver& d, const Arguments& a) { d.addView(a); }, Kind::Looks);
    registerCommand("tap", "tap text|label|tag|button VALUE  or  tap at X Y", [](Driver& d, const Arguments& a) {
        expectArgs(a, 2, 3, "tap text|label|tag|button VALUE  or  tap at X Y");
        CGPoint point;
        if (a[0] == "at") {
            expectArgs(a, 3, 3, "tap at X Y");
            point = {number(a[1], "x"), number(a[2], "y")};
        } else {
            expectArgs(a, 2, 2, "tap text|label|tag|button VALUE");
            if (!d.findToTap(a[0], a[1], point))
                throw DriverError("no view with " + a[0] + " " + quoted(a[1]) + whatIsSeen(a[0]));
        }
        auto window = d.window();
        CGRect bounds = window->bounds();
        if (!CGRectContainsPoint(bounds, point)) {
            std::ostringstream where;
            where << "the point " << point.x << " " << point.y << " is outside the window (" << bounds.size.width << " x "
                  << bounds.size.height << ")";
            throw DriverError(where.str());
        }
        window->tap(point);
    });
    registerCommand("type", "type TEXT  (into the first responder; \\n is the return key)", [](Driver&, const Arguments& a) {
        expectArgs(a, 1, 1, "type TEXT");
        auto input = std::dynamic_pointer_cast<UIKeyInput>(UIResponder::currentFirstResponder());
        if (!input) throw DriverError("no first responder takes text");
        input->insertText(a[0]);
    });
    registerCommand("key", "key return|delete", [](Driver&, const Arguments& a) {
        expectArgs(a, 1, 1, "key return|delete");
        auto input = std::dynamic_pointer_cast<UIKeyInput>(UIResponder::currentFirstResponder());
        if (!input) throw DriverError("no first responder takes text");
        if (a[0] == "return") input->insertText("\n");
        else if (a[0] == "delete") input->deleteBackward();
        else throw DriverError("usage: key return|delete");
    });
    registerCommand("expect", "expect text|label|tag|button VALUE  (a visible view)  or  expect legible  (every text of the "
                              "window stands out from its ground in its picture; not checked under an alert)  or  "
                              "expect fitted  (every text seen is whole, a label's or one a view draws itself: not "
                              "truncated, not clipped by its view, its drawing, an ancestor or the window, no word "
                              "broken across lines, no placeholder cut, no drawn text over another)  or  expect beside CAPTION VALUE  "
                              "(the value is shown on the caption's line or in its table row: a price beside its "
                              "article, a total beside \"Gesamt\")  or  expect chosen VALUE  (the frontmost wheel, "
                              "a date picker or a picker of rows, shows VALUE in its middle band)  or  expect enabled|disabled "
                              "text|label|tag|button VALUE  (the button or control is, and is drawn, enabled or "
                              "disabled)  or  expect clear text|label|tag|button VALUE  (the view covers no text "
                              "in sight drawn beneath it by another view)  or  expect alert TEXT  (the alert or "
                              "action sheet on top shows TEXT as its title, message or a button)",
                    [](Driver& d, const Arguments& a) {
        if (a.size() == 2 && a[0] == "alert") {
            d.settle();
            auto alert = UIAlertBase::topAlert();
            if (!alert) throw DriverError("no alert is shown");
            auto texts = driverAlertTexts(*alert);
            if (std::find(texts.begin(), texts.end(), a[1]) != texts.end()) return;
            std::string shows;
            for (const auto& text : texts) shows += (shows.empty() ? "" : ", ") + quoted(text);
            throw DriverError("the alert shows " + shows + ", not " + quoted(a[1]));
        }
        if (a.size() == 1 && a[0] == "fitted") {
            d.settle();
            // The texts whose misfit is a known fault of a screen awaiting its mend are printed instead.
            std::vector<std::string> known = driverKnownUnfitted();
            std::string list;
            for (const auto& text : unfittedTexts(*d.window())) {
                if (namesKnownUnfitted(text, known)) d.out() << "known unfitted text: " << text << "\n";
                else list += "\n  " + text;
            }
            if (!list.empty()) throw DriverError("text that does not fit where it is drawn:" + list);
            return;
        }
        if (a.size() == 1 && a[0] == "legible") {
            d.settle();
            auto window = d.window();
            auto picture = UIAlertBase::snapshotWithShownAlerts(*window);
            if (!picture) throw DriverError("cannot draw the window");
            // Under an alert the window is dimmed and partly covered: what is read then is the alert.
            auto illegible = UIAlertBase::topAlert() ? std::vector<std::string>() : illegibleTexts(*window, *picture);
            if (illegible.empty()) return;
            std::string list;
            for (const auto& text : illegible) list += "\n  " + text;
            throw DriverError("text drawn in the colour of its ground:" + list);
        }
        if (a.size() == 2 && a[0] == "chosen") {
            d.settle();
            auto chosen = chosenOnWheel(*d.window());
            if (std::find(chosen.begin(), chosen.end(), a[1]) != chosen.end()) return;
            std::string list;
            for (const auto& text : chosen) list += (list.empty() ? "" : ", ") + quoted(text);
            throw DriverError(chosen.empty() ? "no wheel is shown" : "the wheel shows " + list + " chosen, not " + quoted(a[1]));
        }
        if (a.size() == 3 && a[0] == "beside") {
            d.settle();
            std::string wrong = valueBeside(*d.window(), a[1], a[2]);
            if (!wrong.empty()) throw DriverError(wrong);
            return;
        }
        if (a.size() == 3 && (a[0] == "enabled" || a[0] == "disabled")) {
            d.settle();
            auto view = d.find(a[1], a[2]);
            if (!view) throw DriverError("no view with " + a[1] + " " + quoted(a[2]) + whatIsSeen(a[1]));
            auto state = enabledStateOf(*view);
            if (!state.known) throw DriverError(a[1] + " " + quoted(a[2]) + " is not a button or control");
            const bool wanted = a[0] == "enabled";
            if (state.enabled != wanted)
                throw DriverError(a[1] + " " + quoted(a[2]) + " is " + (state.enabled ? "enabled" : "disabled"));
            if (state.looksEnabled != wanted)
                throw DriverError(a[1] + " " + quoted(a[2]) + " is " + a[0] + " but drawn as " +
                                  (state.looksEnabled ? "enabled" : "disabled"));
            return;
        }
        if (a.size() == 3 && a[0] == "clear") {
            d.settle();
            auto view = d.find(a[1], a[2]);
            if (!view) throw DriverError("no view with " + a[1] + " " + quoted(a[2]) + whatIsSeen(a[1]));
            auto covered = textsCoveredBy(*d.window(), *view);
            if (covered.empty()) return;
            std::string list;
            for (const auto& text : covered) list += "\n  " + text;
            throw DriverError(a[1] + " " + quoted(a[2]) + " covers text drawn beneath it:" + list);
        }
        expectArgs(a, 2, 2, "expect text|label|tag|button VALUE  or  expect beside CAPTION VALUE  or  expect chosen VALUE  or  "
                           "expect enabled|disabled|clear text|label|tag|button VALUE  or  expect legible  or  expect fitted");
        auto found = d.find(a[0], a[1]);
        if (!found) throw DriverError("no view with " + a[0] + " " + quoted(a[1]) + whatIsSeen(a[0]));
        // A text found whole in its label but drawn cut is not what a person reads there.
        if (a[0] == "text") {
            const UIView* reads = found.get();
            if (auto button = std::dynamic_pointer_cast<UIButton>(found); button && button->titleLabel())
                reads = button->titleLabel().get();
            if (auto label = dynamic_cast<const UILabel*>(reads); label && label->text() == a[1]) {
                const std::string read = driverTextAsRead(*label, driverKnownUnfitted());
                if (read != a[1]) throw DriverError("the text " + quoted(a[1]) + " is shown cut to " + quoted(read));
            }
        }
    }, Kind::Looks);
    static const std::string waitUsage = "wait notification NAME|condition NAME|text VALUE|label VALUE|button VALUE [SECONDS]  or  wait alert [SECONDS]  "
        "or  wait gone text|label|tag|button VALUE [SECONDS]  (until no such view is seen)  or  wait opened URL [SECONDS]  "
        "(until the application has handed the URL to the system: a browser, the phone, mail)  or  wait killed [SECONDS]  "
        "(the script's end, held until a journey kills the process there; fails when no one does)  or  wait beside CAPTION "
        "VALUE [SECONDS]  (until the value is shown beside its caption, as expect beside reads it: a price drawn into a "
        "row after the row's name)";
    registerCommand("wait", waitUsage, [](Driver& d, const Arguments& a) {
        if (!a.empty() && a[0] == "alert") {
            expectArgs(a, 1, 2, waitUsage);
            double timeout = a.size() == 2 ? seconds(a[1], "the time-out") : d.defaultTimeout_;
            d.waitFor([] { return UIAlertBase::topAlert() != nullptr; }, timeout, "an alert");
            return;
        }
        if (!a.empty() && a[0] == "killed") {
            // A journey that kills the process at a script's mark waits for the mark, then kills: the process
            // must still run then, and a kill that never comes is named instead of the script simply ending.
            expectArgs(a, 1, 2, waitUsage);
            double timeout = a.size() == 2 ? seconds(a[1], "the time-out") : d.defaultTimeout_;
            d.waitFor([] { return false; }, timeout, "the process to be killed here");
            return;
        }
        if (!a.empty() && a[0] == "beside") {
            expectArgs(a, 3, 4, waitUsage);
            double timeout = a.size() == 4 ? seconds(a[3], "the time-out") : d.defaultTimeout_;
            std::string wrong;
            try {
                d.waitFor([&] { return (wrong = valueBeside(*d.window(), a[1], a[2])).empty(); }, timeout,
                          quoted(a[2]) + " beside " + quoted(a[1]));
            } catch (const DriverError& e) {
                throw DriverError(e.what() + ("; " + wrong));
            }
            return;
        }
        if (!a.empty() && a[0] == "gone") {
            expectArgs(a, 3, 4, waitUsage);
            double timeout = a.size() == 4 ? seconds(a[3], "the time-out") : d.defaultTimeout_;
            try {
                d.waitFor([&] { return d.find(a[1], a[2]) == nullptr; }, timeout, "no " + a[1] + " " + quoted(a[2]) + " to be seen");
            } catch (const DriverError& e) {
                throw DriverError(e.what() + whatIsSeen(a[1]));
            }
            return;
        }
        expectArgs(a, 2, 3, waitUsage);
        double timeout = a.size() == 3 ? seconds(a[2], "the time-out") : d.defaultTimeout_;
        if (a[0] == "notification") {
            const std::string& name = a[1];
            d.waitFor(
                [&] {
                    platform::MutexLock lock(d.seenMutex_);
                    auto it = d.seen_.find(name);
                    if (it == d.seen_.end() || it->second == 0) return false;
                    --it->second;
                    return true;
                },
                timeout, "the notification " + name + d.busyWith());
        } else if (a[0] == "condition") {
            auto it = d.conditions_.find(a[1]);
            if (it == d.conditions_.end()) {
                std::string known;
                for (const auto& [name, condition] : d.conditions_) known += (known.empty() ? "" : ", ") + name;
                throw DriverError("unknown condition '" + a[1] + "'; known: " + (known.empty() ? "none" : known));
            }
            std::string pending;
            try {
                d.waitFor([&] { return (pending = it->second.pending()).empty(); }, timeout, "the condition " + a[1]);
            } catch (const DriverError& e) {
                if (!it->second.explains) throw;
                throw DriverError(std::string(e.what()) + " (still: " + pending + ")");
            }
        } else if (a[0] == "text" || a[0] == "label" || a[0] == "button") {
            try {
                d.waitFor([&] { return d.find(a[0], a[1]) != nullptr; }, timeout, "the " + a[0] + " " + quoted(a[1]));
            } catch (const DriverError& e) {
                throw DriverError(e.what() + whatIsSeen(a[0]));
            }
        } else if (a[0] == "opened") {
            // As with notifications: an opening since the previous wait for that URL, so the same address
            // scanned twice is waited for twice.
            auto handed = [&] {
                const auto& urls = UIApplication::shared().openedURLs();
                size_t count = size_t(std::count(urls.begin(), urls.end(), a[1]));
                size_t& awaited = d.openedAwaited_[a[1]];
                if (count < awaited) awaited = 0;  // the record was cleared
                if (count == awaited) return false;
                ++awaited;
                return true;
            };
            d.waitFor(handed, timeout, "the application to open " + a[1]);
        } else {
            throw DriverError("usage: " + waitUsage);
        }
    }, Kind::Looks);
    // The application leaves the screen and comes back as a person switching programs makes it: the main loop
    // runs on between (answers arrive, timers fire), so a script can put it away while a request is out.
    struct ApplicationMove {
        const char* name;
        const char* usage;
        UIApplicationState refusedIn;  // where the application already is when the move makes no sense
        const char* refusal;
        void (UIApplication::*move)();
    };
    for (const auto& m : {ApplicationMove{"background", "background  (the application goes to the background: will resign "
                                          "active, did enter background; the main loop runs on)",
                                          UIApplicationState::Background, "the application is in the background already",
                                          &UIApplication::enterBackground},
                          ApplicationMove{"foreground", "foreground  (the application comes back from the background: "
                                          "will enter foreground, did become active)",
                                          UIApplicationState::Active, "the application is not in the background",
                                          &UIApplication::enterForeground}}) {
        registerCommand(m.name, m.usage, [m](Driver& d, const Arguments& a) {
            expectArgs(a, 0, 0, m.name);
            auto& application = UIApplication::shared();
            if (application.applicationState() == m.refusedIn) throw DriverError(m.refusal);
            (application.*m.move)();
            d.settle();
        });
    }
    registerCommand("sleep", "sleep SECONDS  (the main loop runs meanwhile)", [](Driver& d, const Arguments& a) {
        expectArgs(a, 1, 1, "sleep SECONDS");
        RunLoop::main()->runFor(Clock::fromSeconds(seconds(a[0], "the time")));
        d.settle();
    }, Kind::Looks);
    registerCommand("screenshot", "screenshot FILE.png  (the key window, once nothing of it moves and what it shows has settled)", [](Driver& d, const Arguments& a) {
        expectArgs(a, 1, 1, "screenshot FILE.png");
        // A picture is what a person sees when they look: the screen at rest, never a picture flying to the
        // basket or a view half slid in. A window that keeps moving fails, naming what moves.
        std::string moving;
        try {
            d.waitFor([&] { return (moving = d.conditions_.at("still").pending()).empty(); }, d.defaultTimeout_,
                      "the window to be still for the picture " + a[0]);
        } catch (const DriverError& e) {
            throw DriverError(std::string(e.what()) + " (still: " + moving + ")");
        }
        // Nor a screen still filling in: rows in sight drawn a moment later, a total recomputed after a row went.
        // The picture waits until the texts and pictures shown stay the same for a while (a window whose texts
        // keep changing fails, naming the change).
        constexpr double kSettled = 0.4;
        auto loop = RunLoop::main();
        std::string state = shownState(*d.window()), change;
        auto since = loop->now();
        try {
            d.waitFor([&] {
                          std::string now = shownState(*d.window());
                          if (now != state) {
                              change = firstChange(state, now);
                              state = std::move(now);
                              since = loop->now();
                          }
                          return loop->now() - since >= Clock::fromSeconds(kSettled);
                      },
                      d.defaultTimeout_, "what the window shows to settle for the picture " + a[0]);
        } catch (const DriverError& e) {
            throw DriverError(std::string(e.what()) + " (still changing: " + change + ")");
        }
        // Alerts and action sheets shown now are drawn over the window, as a person would see them.
        auto image = UIAlertBase::snapshotWithShownAlerts(*d.window());
        if (!image || !image->writePNG(a[0])) throw DriverError("cannot write the screenshot " + a[0]);
    }, Kind::Looks);
    registerCommand("tree", "tree  (prints the key window's view tree)", [](Driver& d, const Arguments& a) {
        expectArgs(a, 0, 0, "tree");
        d.out_ << describeTree(*d.window());
    }, Kind::Looks);
    // What a person reads on the window, for a walk over every screen that checks the words themselves: the
    // texts in sight only (a hidden label, a row scrolled away or a title under a sheet is not shown), labels'
    // and drawn ones alike, each once per place.
    registerCommand("shown", "shown  (prints every text in sight, one a line as \"TEXT\" CLASS (x y w h), then those "
                             "of the alert on top as \"TEXT\" CLASS (alert))",
                    [](Driver& d, const Arguments& a) {
        expectArgs(a, 0, 0, "shown");
        for (const auto& seen : shownTexts(*d.window(), driverKnownUnfitted()))
            d.out_ << quoted(seen.text) << " " << seen.view->className() << " (" << seen.rect.origin.x << " "
                   << seen.rect.origin.y << " " << seen.rect.size.width << " " << seen.rect.size.height << ")\n";
        // The alert or action sheet over the window is read too: its title, message and buttons. Only the top
        // one is drawn; those under it wait hidden until it goes.
        if (auto alert = UIAlertBase::topAlert())
            for (const auto& text : driverAlertTexts(*alert))
                d.out_ << quoted(text) << " " << alert->className() << " (alert)\n";
    }, Kind::Looks);
    registerCommand("include", "include FILE [NAME=VALUE ...]  (runs the lines of another script here, relative to this "
                               "script's folder, with ${NAME} standing for VALUE in them)",
                    [](Driver& d, const Arguments& a) {
        if (a.empty()) throw DriverError("usage: include FILE [NAME=VALUE ...]");
        // Bounded, so that a script that includes itself fails instead of running until the stack ends.
        constexpr size_t kMaximumDepth = 8;
        if (d.scripts_.size() > kMaximumDepth) throw DriverError("includes nest deeper than " + std::to_string(kMaximumDepth));
        std::map<std::string, std::string> given;
        for (size_t i = 1; i < a.size(); ++i) {
            size_t eq = a[i].find('=');
            if (eq == 0 || eq == std::string::npos) throw DriverError("include gives its script NAME=VALUE, not '" + a[i] + "'");
            given[a[i].substr(0, eq)] = a[i].substr(eq + 1);
        }
        std::string path = a[0];
        if (!path.empty() && path.front() != '/' && !d.scripts_.empty()) {
            const std::string& including = d.scripts_.back();
            size_t slash = including.rfind('/');
            if (slash != std::string::npos) path = including.substr(0, slash + 1) + path;
        }
        std::ifstream in(path);
        if (!in) throw DriverError("cannot read the included script " + path);
        d.scripts_.push_back(path);
        d.variables_.push_back(std::move(given));
        auto leave = [&d] {
            d.scripts_.pop_back();
            d.variables_.pop_back();
        };
        std::string line;
        size_t number = 0;
        try {
            while (std::getline(in, line)) {
                ++number;
                d.runLine(line);
            }
        } catch (const std::exception& e) {
            leave();
            throw DriverError(path + ":" + std::to_string(number) + ": " + e.what());
        }
        leave();
    }, Kind::Looks);
    registerCommand("echo", "echo WORDS...", [](Driver& d, const Arguments& a) {
        for (size_t i = 0; i < a.size(); ++i) d.out_ << (i ? " " : "") << a[i];
        d.out_ << "\n";
    }, Kind::Looks);
    registerCommand("untranslated", "untranslated  (prints the words of the UI layer shown so far in English because "
                                    "the string tables of the shop's language lack them, one a line as \"key (English)\")",
                    [](Driver& d, const Arguments& a) {
                        expectArgs(a, 0, 0, "untranslated");
                        for (const auto& word : untranslatedUIWords()) d.out_ << word << "\n";
                    }, Kind::Looks);
    registerCommand("help", "help  (prints the commands)", [](Driver& d, const Arguments&) { d.out_ << d.usage(); }, Kind::Looks);
}

}  // namespace platform

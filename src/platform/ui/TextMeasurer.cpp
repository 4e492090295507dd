#include "platform/ui/TextMeasurer.h"
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include "platform/Mutex.h"
#include "platform/LruCache.h"

namespace platform {

std::shared_ptr<TextMeasurer> makePangoTextMeasurer();  // PangoText.cpp
// Where each character (by its byte start) begins on one line of the text, and the line's width last; empty
// unless the measurer is Pango's and can tell.
std::vector<double> pangoCharacterOffsets(TextMeasurer& measurer, const std::string& text,
                                          const std::vector<size_t>& starts, const UIFont& font);  // PangoText.cpp

namespace {
platform::Mutex& measurerMutex() { static platform::Mutex m; return m; }
std::shared_ptr<TextMeasurer>& installed() { static std::shared_ptr<TextMeasurer> m; return m; }
std::atomic<unsigned>& measurerGeneration() { static std::atomic<unsigned> g{0}; return g; }
const char* const kEllipsis = "\xE2\x80\xA6";

size_t characterLength(unsigned char c) {
    if (c < 0x80) return 1;
    if ((c & 0xE0) == 0xC0) return 2;
    if ((c & 0xF0) == 0xE0) return 3;
    if ((c & 0xF8) == 0xF0) return 4;
    return 1;
}

std::string joinChars(const std::vector<std::string_view>& chars, size_t from, size_t to) {
    std::string s;
    for (size_t i = from; i < to && i < chars.size(); ++i) s += chars[i];
    return s;
}

bool isSpaceOrTab(std::string_view c) { return c == " " || c == "\t"; }

// The largest count in [low, high] for which `fits` holds, `low` taken as fitting without asking. Widths grow
// with every character added, so the counts that fit are the ones below a bound: a binary search finds it in a
// few measurements where trying each count in turn took one per character.
template <typename Fits>
size_t largestFitting(size_t low, size_t high, const Fits& fits) {
    while (low < high) {
        size_t middle = low + (high - low + 1) / 2;
        if (fits(middle)) low = middle;
        else high = middle - 1;
    }
    return low;
}

// The same search started from a guess: a good guess is settled in one or two measurements, a bad one leaves the
// binary search the side it points to. Cutting a line guessed from where its characters stand in the whole line
// measured once, where the search alone measured about log2(characters) strings.
template <typename Fits>
size_t largestFittingNear(size_t low, size_t high, size_t guess, const Fits& fits) {
    guess = std::clamp(guess, low, high);
    if (guess == low || fits(guess)) {
        if (guess == high || !fits(guess + 1)) return guess;
        return largestFitting(guess + 1, high, fits);
    }
    if (guess - 1 == low || fits(guess - 1)) return guess - 1;
    return largestFitting(low, guess - 2, fits);
}

// The largest count in [low, high] whose estimate is at most the width (low when none is).
template <typename Estimate>
size_t guessFitting(size_t low, size_t high, double maxWidth, const Estimate& estimate) {
    size_t guess = low;
    for (size_t k = low + 1; k <= high; ++k)
        if (estimate(k) <= maxWidth) guess = k;
    return guess;
}

struct Breaker {
    TextMeasurer& m;
    const UIFont& font;
    // Widths measured for this text: breaking a line and then cutting it ask for several strings more than once
    // (the whole line, the kept part), and each measurement shapes the string anew.
    mutable std::unordered_map<std::string, double> measured{};
    double width(const std::string& s) const {
        auto found = measured.find(s);
        if (found != measured.end()) return found->second;
        double w = m.lineWidth(s, font);
        measured.emplace(s, w);
        return w;
    }

    // Where each character starts when the characters are measured as one line, and their width last (one more
    // than characters); empty when the measurer cannot tell. Estimates: a part measured alone differs by
    // kerning at its ends.
    std::vector<double> offsets(const std::vector<std::string_view>& chars) const {
        std::string text;
        std::vector<size_t> starts;
        starts.reserve(chars.size());
        for (auto c : chars) {
            starts.push_back(text.size());
            text += c;
        }
        if (auto* fixed = dynamic_cast<FixedTextMeasurer*>(&m)) {
            std::vector<double> out;
            double advance = fixed->lineWidth("x", font);
            for (size_t i = 0; i <= chars.size(); ++i) out.push_back(double(i) * advance);
            return out;
        }
        std::vector<double> out = pangoCharacterOffsets(m, text, starts, font);
        if (out.size() != chars.size() + 1) out.clear();
        return out;
    }

    // Longest prefix (in characters) of chars[from..] that fits the width; at least one character.
    size_t fitChars(const std::vector<std::string_view>& chars, size_t from, double maxWidth,
                    const std::vector<double>& at) const {
        if (from + 1 >= chars.size()) return from + 1;
        auto fits = [&](size_t end) { return width(joinChars(chars, from, end)) <= maxWidth; };
        if (at.empty()) return largestFitting(from + 1, chars.size(), fits);
        size_t guess = guessFitting(from + 1, chars.size(), maxWidth, [&](size_t end) { return at[end] - at[from]; });
        return largestFittingNear(from + 1, chars.size(), guess, fits);
    }

    // Breaks one paragraph into lines, at most `limit` of them; returns them as character ranges. With
    // `lastOnlyCounts`, the line at the limit only tells that text is left over: it takes the rest unmeasured.
    std::vector<std::pair<size_t, size_t>> wrap(const std::vector<std::string_view>& chars, double maxWidth,
                                                bool byWords, size_t limit = SIZE_MAX,
                                                bool lastOnlyCounts = false) const {
        std::vector<std::pair<size_t, size_t>> out;
        size_t start = 0;
        std::vector<double> at;
        bool measuredAt = false;
        if (chars.empty()) {
            out.emplace_back(0, 0);
            return out;
        }
        while (start < chars.size() && out.size() < limit) {
            if (lastOnlyCounts && out.size() + 1 == limit) {
                out.emplace_back(start, chars.size());
                break;
            }
            if (width(joinChars(chars, start, chars.size())) <= maxWidth) {
                out.emplace_back(start, chars.size());
                break;
            }
            if (!measuredAt) {
                at = offsets(chars);
                measuredAt = true;
            }
            size_t end = fitChars(chars, start, maxWidth, at);
            if (byWords && end < chars.size() && !isSpaceOrTab(chars[end])) {
                // Go back to the last space inside the line, when there is one.
                size_t back = end;
                while (back > start && !isSpaceOrTab(chars[back - 1])) --back;
                if (back > start) end = back;
            }
            size_t lineEnd = end;
            while (lineEnd > start && isSpaceOrTab(chars[lineEnd - 1])) --lineEnd;  // trailing blanks hang
            out.emplace_back(start, lineEnd);
            start = end;
            while (byWords && start < chars.size() && isSpaceOrTab(chars[start])) ++start;
        }
        return out;
    }

    std::string truncate(const std::string& text, double maxWidth, NSLineBreakMode mode) const {
        if (width(text) <= maxWidth) return text;
        auto chars = textClusters(text);
        const size_t n = chars.size();
        // The searches below start from where the characters stand in the whole line.
        std::vector<double> at = mode == NSLineBreakMode::TruncateMiddle ? std::vector<double>{} : offsets(chars);
        auto search = [&](double markWidth, const auto& partWidth, const auto& fits) {
            if (at.empty()) return largestFitting(0, n, fits);
            size_t guess = guessFitting(0, n, maxWidth, [&](size_t k) { return partWidth(k) + markWidth; });
            return largestFittingNear(0, n, guess, fits);
        };
        if (mode == NSLineBreakMode::TruncateHead) {
            // Characters kept at the end.
            size_t kept = search(
                width(kEllipsis), [&](size_t k) { return at[n] - at[n - k]; },
                [&](size_t k) { return width(kEllipsis + joinChars(chars, n - k, n)) <= maxWidth; });
            return kEllipsis + joinChars(chars, n - kept, n);
        }
        if (mode == NSLineBreakMode::TruncateMiddle) {
            size_t head = 0, tail = 0;  // characters kept at each end
            for (bool front = true;; front = !front) {
                size_t h = head + (front ? 1 : 0), t = tail + (front ? 0 : 1);
                if (h + t > n) break;
                std::string candidate = joinChars(chars, 0, h) + kEllipsis + joinChars(chars, n - t, n);
                if (width(candidate) > maxWidth) break;
                head = h;
                tail = t;
            }
            return joinChars(chars, 0, head) + kEllipsis + joinChars(chars, n - tail, n);
        }
        if (mode == NSLineBreakMode::TruncateTail) {
            size_t to = search(
                width(kEllipsis), [&](size_t k) { return at[k]; },
                [&](size_t k) { return width(joinChars(chars, 0, k) + kEllipsis) <= maxWidth; });
            while (to > 0 && isSpaceOrTab(chars[to - 1])) --to;
            return joinChars(chars, 0, to) + kEllipsis;
        }
        // Cut without a mark: the characters that fit.
        size_t to = search(
            0, [&](size_t k) { return at[k]; }, [&](size_t k) { return width(joinChars(chars, 0, k)) <= maxWidth; });
        return joinChars(chars, 0, to);
    }
};
}  // namespace

std::vector<std::string_view> utf8Characters(std::string_view text) {
    std::vector<std::string_view> out;
    for (size_t i = 0; i < text.size();) {
        size_t n = std::min(characterLength(static_cast<unsigned char>(text[i])), text.size() - i);
        for (size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) n = 1;
        out.push_back(text.substr(i, n));
        i += n;
    }
    return out;
}

std::shared_ptr<TextMeasurer> TextMeasurer::current() {
    platform::MutexLock lock(measurerMutex());
    if (!installed()) installed() = pango();
    return installed();
}

void TextMeasurer::setCurrent(std::shared_ptr<TextMeasurer> measurer) {
    platform::MutexLock lock(measurerMutex());
    installed() = std::move(measurer);
    ++measurerGeneration();
}

unsigned TextMeasurer::generation() { return measurerGeneration().load(); }

std::shared_ptr<TextMeasurer> TextMeasurer::pango() {
    static std::shared_ptr<TextMeasurer> m = makePangoTextMeasurer();
    return m;
}

std::shared_ptr<TextMeasurer> TextMeasurer::fixed() {
    static std::shared_ptr<TextMeasurer> m = std::make_shared<FixedTextMeasurer>();
    return m;
}

FontMetrics FixedTextMeasurer::metrics(const UIFont& font) {
    double s = font.pointSize();
    return {s, -0.25 * s, 0, 0.7 * s, 0.5 * s};
}

double FixedTextMeasurer::lineWidth(std::string_view text, const UIFont& font) {
    return static_cast<double>(utf8Characters(text).size()) * font.pointSize() * (font.isBold() ? 0.6 : 0.5);
}

ScopedFixedTextMetric::ScopedFixedTextMetric() : previous_(TextMeasurer::current()) {
    TextMeasurer::setCurrent(TextMeasurer::fixed());
}
ScopedFixedTextMetric::~ScopedFixedTextMetric() { TextMeasurer::setCurrent(previous_); }

std::string textFontKey(const UIFont& font) {
    std::string key = font.drawingFamily();
    key += font.isBold() ? 'b' : '-';
    key += font.isItalic() ? 'i' : '-';
    double size = font.pointSize();
    key.append(reinterpret_cast<const char*>(&size), sizeof size);
    return key;
}

namespace {
constexpr size_t kLayoutsKept = 4096;

struct KeptLayouts {
    platform::Mutex mutex;
    LruCache<TextLayout> layouts SC_GUARDED_BY(mutex){kLayoutsKept};
};
KeptLayouts& keptLayouts() {
    static KeptLayouts* kept = new KeptLayouts;  // never destroyed: other threads may lay out while exiting
    return *kept;
}

// Every input of a layout, packed; the measurer is one of the process's own, so its address names it.
std::string layoutKey(std::string_view text, const UIFont& font, CGSize constraint, NSLineBreakMode mode,
                      int numberOfLines, const TextMeasurer* measurer) {
    std::string key = textFontKey(font);
    const double numbers[] = {constraint.width, constraint.height, double(static_cast<int>(mode)),
                              double(numberOfLines)};
    key.append(reinterpret_cast<const char*>(numbers), sizeof numbers);
    key.append(reinterpret_cast<const char*>(&measurer), sizeof measurer);
    key += text;
    return key;
}

TextLayout layOut(std::string_view text, const UIFont& font, CGSize constraint, NSLineBreakMode mode,
                  int numberOfLines, TextMeasurer* measurer);
}  // namespace

TextLayout TextLayout::make(std::string_view text, const UIFont& font, CGSize constraint, NSLineBreakMode mode,
                            int numberOfLines, TextMeasurer* measurer) {
    std::shared_ptr<TextMeasurer> keep;
    if (!measurer) {
        keep = TextMeasurer::current();
        measurer = keep.get();
    }
    // Only the process's own measurers: another one (a test's) may answer differently for the same input.
    if (measurer != TextMeasurer::pango().get() && measurer != TextMeasurer::fixed().get())
        return layOut(text, font, constraint, mode, numberOfLines, measurer);
    std::string key = layoutKey(text, font, constraint, mode, numberOfLines, measurer);
    KeptLayouts& kept = keptLayouts();
    {
        platform::MutexLock lock(kept.mutex);
        if (const TextLayout* found = kept.layouts.find(key)) return *found;
    }
    TextLayout layout = layOut(text, font, constraint, mode, numberOfLines, measurer);
    platform::MutexLock lock(kept.mutex);
    kept.layouts.insert(key, layout);
    return layout;
}

namespace {
// The lines of the text within the width, at most `maxLines`; when text is left over, the last line kept takes
// the rest and is cut with an ellipsis in the truncating modes.
std::vector<std::string> brokenLines(const Breaker& breaker, std::string_view text, double maxWidth, size_t maxLines,
                                     NSLineBreakMode mode) {
    // All lines, each remembering where the rest of the text starts.
    std::vector<std::string> all;
    std::vector<std::string> rests;
    size_t paraStart = 0;
    while (paraStart <= text.size()) {
        size_t nl = text.find('\n', paraStart);
        std::string_view para = text.substr(paraStart, nl == std::string_view::npos ? std::string_view::npos : nl - paraStart);
        auto chars = textClusters(para);
        bool byWords = mode != NSLineBreakMode::CharWrap;
        // Only the lines kept are used, and whether one more follows: the rest of the text is not broken.
        size_t wanted = maxLines == SIZE_MAX ? SIZE_MAX : maxLines + 1 - std::min(all.size(), maxLines);
        for (auto [from, to] : breaker.wrap(chars, maxWidth, byWords, wanted, maxLines != SIZE_MAX)) {
            all.push_back(joinChars(chars, from, to));
            std::string rest = joinChars(chars, from, chars.size());
            if (nl != std::string_view::npos) rest += std::string(text.substr(nl));
            rests.push_back(std::move(rest));
        }
        if (nl == std::string_view::npos || all.size() > maxLines) break;
        paraStart = nl + 1;
    }

    if (all.size() > maxLines) {
        all.resize(maxLines);
        std::string last = rests[maxLines - 1];
        std::replace(last.begin(), last.end(), '\n', ' ');
        bool truncating = mode == NSLineBreakMode::TruncateHead || mode == NSLineBreakMode::TruncateTail ||
                          mode == NSLineBreakMode::TruncateMiddle;
        if (truncating) all.back() = breaker.truncate(last, maxWidth, mode);
    } else if (maxLines == 1 && !all.empty() && breaker.width(all.front()) > maxWidth) {
        all.front() = breaker.truncate(all.front(), maxWidth, mode);
    }
    return all;
}

// What breaking the text into one line and cutting what is left over gives, without breaking it: a line that
// fits stands; one that fits once the blanks at its end hang is kept without them; a single character that does
// not fit is cut alone; otherwise the whole text, breaks as spaces, is cut. Breaking first measured every prefix
// a binary search asked for, only to throw the line away.
std::string oneCutLine(const Breaker& breaker, std::string_view text, double maxWidth, NSLineBreakMode mode) {
    std::string whole(text);
    if (whole.find('\n') == std::string::npos) {
        if (breaker.width(whole) <= maxWidth) return whole;
        size_t last = whole.find_last_not_of(" \t");
        std::string trimmed = last == std::string::npos ? std::string() : whole.substr(0, last + 1);
        if (trimmed.size() < whole.size() && breaker.width(trimmed) <= maxWidth) return trimmed;
        if (textClusters(trimmed).size() == 1) return breaker.truncate(trimmed, maxWidth, mode);
    }
    std::replace(whole.begin(), whole.end(), '\n', ' ');
    return breaker.truncate(whole, maxWidth, mode);
}

TextLayout layOut(std::string_view text, const UIFont& font, CGSize constraint, NSLineBreakMode mode,
                  int numberOfLines, TextMeasurer* measurer) {
    TextLayout layout;
    layout.lineHeight = measurer->metrics(font).lineHeight();
    if (text.empty()) return layout;
    Breaker breaker{*measurer, font};
    double maxWidth = constraint.width > 0 ? constraint.width : INFINITY;
    size_t maxLines = numberOfLines > 0 ? static_cast<size_t>(numberOfLines) : SIZE_MAX;
    if (constraint.height > 0 && layout.lineHeight > 0)
        maxLines = std::min(maxLines, std::max<size_t>(1, static_cast<size_t>(constraint.height / layout.lineHeight + 1e-9)));

    bool truncating = mode == NSLineBreakMode::TruncateHead || mode == NSLineBreakMode::TruncateTail ||
                      mode == NSLineBreakMode::TruncateMiddle;
    std::vector<std::string> all =
        maxLines == 1 && truncating ? std::vector<std::string>{oneCutLine(breaker, text, maxWidth, mode)}
                                    : brokenLines(breaker, text, maxWidth, maxLines, mode);
    double widest = 0;
    for (auto& line : all) {
        double w = std::min(breaker.width(line), maxWidth);
        widest = std::max(widest, w);
        layout.lines.push_back({line, w});
    }
    layout.size = {widest, layout.lineHeight * static_cast<double>(layout.lines.size())};
    return layout;
}
}  // namespace

CGSize sizeWithFont(std::string_view text, const UIFontPtr& font) {
    if (!font || text.empty()) return {};
    return TextLayout::make(text, *font, {0, 0}, NSLineBreakMode::Clip, 1).size;
}

CGSize sizeWithFont(std::string_view text, const UIFontPtr& font, double forWidth, NSLineBreakMode mode) {
    if (!font || text.empty()) return {};
    return TextLayout::make(text, *font, {forWidth, 0}, mode, 1).size;
}

CGSize sizeWithFont(std::string_view text, const UIFontPtr& font, CGSize constrainedToSize, NSLineBreakMode mode) {
    if (!font || text.empty()) return {};
    return TextLayout::make(text, *font, constrainedToSize, mode, 0).size;
}

}  // namespace platform

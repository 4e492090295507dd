#include "platform/ui/PangoText.h"
#include <pango/pangocairo.h>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <thread>
#include <tuple>
#include <vector>
#include "platform/LruCache.h"
#include "platform/Mutex.h"
#include "platform/Thread.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/TextWarmUp.h"

namespace platform {

namespace {

// Metrics without hinting, so that widths are the same at every scale and on every machine with the fonts.
cairo_font_options_t* fontOptions() {
    static cairo_font_options_t* options = [] {
        cairo_font_options_t* o = cairo_font_options_create();
        cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_antialias(o, CAIRO_ANTIALIAS_GRAY);
        return o;
    }();
    return options;
}

PangoFontDescription* newDescription(const UIFont& font) {
    PangoFontDescription* d = pango_font_description_new();
    pango_font_description_set_family(d, font.drawingFamily().c_str());
    pango_font_description_set_weight(d, font.isBold() ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(d, font.isItalic() ? PANGO_STYLE_OBLIQUE : PANGO_STYLE_NORMAL);
    // One point is one unit of user space.
    pango_font_description_set_absolute_size(d, font.pointSize() * PANGO_SCALE);
    return d;
}

}  // namespace

// A line shaped for measuring and drawing: its width, and once drawn, its baseline below the top of its line box
// and the box its glyphs' ink takes from the layout's top left (points). Laid out without the drawing's
// transformation: metrics are unhinted, so positions are the same at every scale, and cairo renders the glyphs
// for the transformation in force when they are shown. Only the thread that shaped it uses it.
struct PangoLine {
    explicit PangoLine(PangoLayout* layout) : layout(layout) {
        PangoRectangle logical;
        pango_layout_get_extents(layout, nullptr, &logical);
        width = logical.width / double(PANGO_SCALE);
    }
    ~PangoLine() { g_object_unref(layout); }
    PangoLine(const PangoLine&) = delete;
    PangoLine& operator=(const PangoLine&) = delete;

    // The line with its baseline and ink box found (a line only measured never needs them).
    const PangoLine& placed() const {
        if (!isPlaced) {
            baseline = pango_layout_get_baseline(layout) / double(PANGO_SCALE);
            PangoRectangle box;
            pango_layout_get_extents(layout, &box, nullptr);
            ink = CGRectMake(box.x / double(PANGO_SCALE), box.y / double(PANGO_SCALE), box.width / double(PANGO_SCALE),
                             box.height / double(PANGO_SCALE));
            isPlaced = true;
        }
        return *this;
    }

    PangoLayout* const layout;
    double width = 0;
    mutable bool isPlaced = false;
    mutable double baseline = 0;
    mutable CGRect ink = CGRectZero;
};

namespace {

// Lines measured or drawn recently, by text and font: screens draw the same texts frame after frame, a text is
// measured before it is drawn, and shaping a line is most of what measuring or drawing it costs. Bounded, so
// that a long scroll through new texts does not grow it.
constexpr size_t kLinesKept = 2048;
constexpr size_t kFontDescriptionsKept = 32;

// Pango's font maps belong to one thread each: every thread measures and draws with a context of its own, and
// keeps the lines it shaped (in that context) beside it.
struct ThreadText {
    PangoContext* context;
    LruCache<std::shared_ptr<const PangoLine>> lines{kLinesKept};
    // The fonts' descriptions, by textFontKey: made once, not for every line.
    std::map<std::string, PangoFontDescription*> descriptions;
    ThreadText() {
        context = pango_font_map_create_context(pango_cairo_font_map_get_default());
        pango_cairo_context_set_font_options(context, fontOptions());
        pango_context_set_round_glyph_positions(context, FALSE);
    }
    ~ThreadText() {
        lines.clear();  // the layouts refer to the context
        forgetDescriptions();
        g_object_unref(context);
    }
    ThreadText(const ThreadText&) = delete;
    ThreadText& operator=(const ThreadText&) = delete;

    const PangoFontDescription* description(const UIFont& font) {
        std::string key = textFontKey(font);
        auto found = descriptions.find(key);
        if (found != descriptions.end()) return found->second;
        // A handful of fonts are in use; a screen that used many more starts the set again.
        if (descriptions.size() >= kFontDescriptionsKept) forgetDescriptions();
        return descriptions.emplace(std::move(key), newDescription(font)).first->second;
    }
    void forgetDescriptions() {
        for (auto& entry : descriptions) pango_font_description_free(entry.second);
        descriptions.clear();
    }
};

ThreadText& threadText() {
    thread_local ThreadText text;
    return text;
}

PangoLayout* makeLayout(ThreadText& thread, std::string_view text, const UIFont& font) {
    PangoLayout* layout = pango_layout_new(thread.context);
    pango_layout_set_font_description(layout, thread.description(font));
    pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
    pango_layout_set_single_paragraph_mode(layout, TRUE);
    return layout;
}

class PangoTextMeasurer : public TextMeasurer {
public:
    FontMetrics metrics(const UIFont& font) override {
        auto key = std::make_tuple(font.drawingFamily(), font.isBold(), font.isItalic(), font.pointSize());
        {
            platform::MutexLock lock(mutex_);
            auto it = cache_.find(key);
            if (it != cache_.end()) return it->second;
        }
        ThreadText& thread = threadText();
        PangoFontMetrics* m = pango_context_get_metrics(thread.context, thread.description(font), nullptr);
        FontMetrics out;
        out.ascender = pango_font_metrics_get_ascent(m) / double(PANGO_SCALE);
        out.descender = -pango_font_metrics_get_descent(m) / double(PANGO_SCALE);
        double height = pango_font_metrics_get_height(m) / double(PANGO_SCALE);
        out.leading = height > out.ascender - out.descender ? height - (out.ascender - out.descender) : 0;
        pango_font_metrics_unref(m);
        out.capHeight = inkHeight(thread, "H", font);
        out.xHeight = inkHeight(thread, "x", font);
        platform::MutexLock lock(mutex_);
        cache_[key] = out;
        return out;
    }

    double lineWidth(std::string_view text, const UIFont& font) override {
        if (text.empty()) return 0;
        return pangoLine(text, font)->width;
    }

    // Where each character starts on one line of the text, measured from the line's start, and the line's width
    // last; empty for text Pango would read otherwise (not UTF-8).
    std::vector<double> characterOffsets(const std::string& text, const std::vector<size_t>& starts,
                                         const UIFont& font) {
        if (text.empty() || !g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return {};
        auto shaped = pangoLine(text, font);
        PangoLayout* layout = shaped->layout;
        PangoLayoutLine* line = pango_layout_get_line_readonly(layout, 0);
        if (!line || pango_layout_get_line_count(layout) != 1) return {};
        // The characters' advances run by run (one shaping for the whole line); left to right only.
        std::vector<int> advances(starts.size(), 0);
        const long characters = g_utf8_strlen(text.data(), static_cast<gssize>(text.size()));
        if (characters != static_cast<long>(starts.size())) return {};
        for (GSList* runs = line->runs; runs; runs = runs->next) {
            auto* run = static_cast<PangoGlyphItem*>(runs->data);
            if (run->item->analysis.level % 2) return {};
            long first = g_utf8_pointer_to_offset(text.data(), text.data() + run->item->offset);
            std::vector<int> widths(static_cast<size_t>(run->item->num_chars));
            pango_glyph_item_get_logical_widths(run, text.data(), widths.data());
            for (int i = 0; i < run->item->num_chars; ++i)
                if (size_t(first + i) < advances.size()) advances[size_t(first + i)] += widths[size_t(i)];
        }
        std::vector<double> offsets;
        offsets.reserve(starts.size() + 1);
        long at = 0;
        for (int advance : advances) {
            offsets.push_back(at / double(PANGO_SCALE));
            at += advance;
        }
        offsets.push_back(at / double(PANGO_SCALE));
        return offsets;
    }

private:
    static double inkHeight(ThreadText& thread, const char* glyph, const UIFont& font) {
        PangoLayout* layout = makeLayout(thread, glyph, font);
        PangoRectangle ink;
        pango_layout_get_extents(layout, &ink, nullptr);
        double baseline = pango_layout_get_baseline(layout) / double(PANGO_SCALE);
        g_object_unref(layout);
        return baseline - ink.y / double(PANGO_SCALE);
    }

    platform::Mutex mutex_;
    std::map<std::tuple<std::string, bool, bool, double>, FontMetrics> cache_ SC_GUARDED_BY(mutex_);
};

}  // namespace

std::shared_ptr<TextMeasurer> makePangoTextMeasurer() { return std::make_shared<PangoTextMeasurer>(); }

std::vector<double> pangoCharacterOffsets(TextMeasurer& measurer, const std::string& text,
                                          const std::vector<size_t>& starts, const UIFont& font) {
    auto* pango = dynamic_cast<PangoTextMeasurer*>(&measurer);
    return pango ? pango->characterOffsets(text, starts, font) : std::vector<double>{};
}

namespace {
// The warming thread, joined when the process ends (it is short: a tenth of a second on a cold start).
struct TextWarmer {
    std::thread thread;
    ~TextWarmer() {
        if (thread.joinable()) thread.join();
    }
};
}  // namespace

void warmTextOffMainThread() {
    static TextWarmer warmer;
    if (warmer.thread.joinable()) return;
    warmer.thread = std::thread([] {
        Thread::setCurrentName("font warm-up");
        // Fontconfig's configuration and caches are the process's, loaded once by whichever thread comes
        // first; the font files read here are then in memory for the main thread's own font map as well.
        ThreadText& thread = threadText();
        for (bool bold : {false, true}) {
            auto font = bold ? UIFont::boldSystemFontOfSize(15) : UIFont::systemFontOfSize(15);
            PangoLayout* layout = makeLayout(thread, "Katalog Suche Warenkorb", *font);
            PangoRectangle logical;
            pango_layout_get_extents(layout, nullptr, &logical);
            g_object_unref(layout);
        }
        // The system font's metrics in the sizes the tabs' first screens and bars ask for, into the process's
        // measurer: each costs a millisecond or two the first time, which the main thread then does not spend
        // when it builds the tabs. Other sizes are measured when first asked, as before.
        auto measurer = TextMeasurer::pango();
        for (double size : {8.0, 9.0, 10.0, 11.0, 12.0, 13.0, 15.0, 17.0, 20.0})
            for (bool bold : {true, false})
                measurer->metrics(bold ? *UIFont::boldSystemFontOfSize(size) : *UIFont::systemFontOfSize(size));
    });
}

namespace {

// The clip a line needs, in device pixels, for a drawing only moved and scaled: glyphs are placed to within half
// a device pixel and cover only pixels their outlines reach, so one pixel around the ink, rounded out, holds them
// all. An edge of the clip the ink stays clear of changes no pixel wherever it lies, so it is put on the whole
// pixel outside it: a clip on whole pixels lets cairo draw the glyphs straight onto the picture, where a clip
// through pixels makes it draw them into a mask first. None when the ink stays clear of every edge (the clip
// would change nothing, and costs a save and restore per line).
struct LineClip {
    bool needed = false;
    bool device = false;  // whether `box` is in device pixels (else the clip as given, in user space)
    double box[4] = {0, 0, 0, 0};  // left, top, right, bottom
};

LineClip lineClip(cairo_t* cr, const CGRect& ink, const CGRect& clip) {
    LineClip out;
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    if (m.xy != 0 || m.yx != 0) {
        out.needed = true;
        return out;
    }
    auto deviceBox = [&m](const CGRect& r, double (&box)[4]) {
        double x0 = m.xx * CGRectGetMinX(r) + m.x0, x1 = m.xx * CGRectGetMaxX(r) + m.x0;
        double y0 = m.yy * CGRectGetMinY(r) + m.y0, y1 = m.yy * CGRectGetMaxY(r) + m.y0;
        box[0] = std::min(x0, x1);
        box[1] = std::min(y0, y1);
        box[2] = std::max(x0, x1);
        box[3] = std::max(y0, y1);
    };
    double in[4];
    deviceBox(ink, in);
    deviceBox(clip, out.box);
    const double reach[4] = {std::floor(in[0] - 1), std::floor(in[1] - 1), std::ceil(in[2] + 1), std::ceil(in[3] + 1)};
    bool clear[4];
    for (int edge = 0; edge < 4; ++edge) {
        clear[edge] = edge < 2 ? out.box[edge] <= reach[edge] : out.box[edge] >= reach[edge];
        if (clear[edge]) out.box[edge] = edge < 2 ? std::floor(out.box[edge]) : std::ceil(out.box[edge]);
    }
    out.needed = !(clear[0] && clear[1] && clear[2] && clear[3]);
    out.device = true;
    return out;
}

}  // namespace

std::shared_ptr<const PangoLine> pangoLine(std::string_view text, const UIFont& font) {
    ThreadText& thread = threadText();
    std::string key = textFontKey(font);
    key += '\0';
    key += text;
    if (auto* kept = thread.lines.find(key)) return *kept;
    return thread.lines.insert(key, std::make_shared<const PangoLine>(makeLayout(thread, text, font)));
}

void pangoDrawLine(cairo_t* cr, std::string_view text, const UIFont& font, CGPoint topLeft, double ascender,
                   const CGRect* clip) {
    if (text.empty()) return;
    pangoDrawLine(cr, *pangoLine(text, font), topLeft, ascender, clip);
}

void pangoDrawLine(cairo_t* cr, const PangoLine& shaped, CGPoint topLeft, double ascender, const CGRect* clip) {
    const PangoLine& line = shaped.placed();
    CGPoint origin{topLeft.x, topLeft.y + ascender - line.baseline};
    if (clip) cairo_new_path(cr);
    LineClip lineBox = clip ? lineClip(cr, CGRectOffset(line.ink, origin.x, origin.y), *clip) : LineClip{};
    if (lineBox.needed) {
        cairo_save(cr);
        if (lineBox.device) {
            cairo_matrix_t m;
            cairo_get_matrix(cr, &m);
            cairo_identity_matrix(cr);
            cairo_rectangle(cr, lineBox.box[0], lineBox.box[1], lineBox.box[2] - lineBox.box[0],
                            lineBox.box[3] - lineBox.box[1]);
            cairo_set_matrix(cr, &m);
        } else {
            cairo_rectangle(cr, clip->origin.x, clip->origin.y, clip->size.width, clip->size.height);
        }
        cairo_clip(cr);
    }
    cairo_move_to(cr, origin.x, origin.y);
    pango_cairo_show_layout(cr, line.layout);
    if (lineBox.needed) cairo_restore(cr);
}

namespace {
// Prepared texts alive: recordings keep them as long as they live, so their number is bounded here rather than
// by a cache that would forget them.
constexpr long kPreparedTextsKept = 4096;
std::atomic<long> preparedTexts{0};
}  // namespace

PreparedText::PreparedText(std::string_view text, UIFontPtr font, CGSize size, NSLineBreakMode mode,
                           unsigned generation, TextLayout layout, double ascender)
    : text(text), font(std::move(font)), size(size), mode(mode), generation(generation), layout(std::move(layout)),
      ascender(ascender) {
    ++preparedTexts;
}

PreparedText::~PreparedText() { --preparedTexts; }

bool PreparedText::isFor(std::string_view otherText, const UIFont& otherFont, CGSize otherSize,
                         NSLineBreakMode otherMode) const {
    return generation == TextMeasurer::generation() && mode == otherMode && size.width == otherSize.width &&
           size.height == otherSize.height && text == otherText &&
           (font.get() == &otherFont || font->isEqual(otherFont));
}

std::shared_ptr<PreparedText> PreparedText::make(std::string_view text, const UIFontPtr& font, CGSize size,
                                                 NSLineBreakMode mode, TextMeasurer& measurer, unsigned generation,
                                                 TextLayout layout) {
    if (!font || (&measurer != TextMeasurer::pango().get() && &measurer != TextMeasurer::fixed().get())) return nullptr;
    if (preparedTexts.load() >= kPreparedTextsKept) return nullptr;
    double ascender = measurer.metrics(*font).ascender;
    return std::make_shared<PreparedText>(text, font, size, mode, generation, std::move(layout), ascender);
}

}  // namespace platform

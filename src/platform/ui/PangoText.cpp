#include "platform/ui/PangoText.h"
#include <pango/pangocairo.h>
#include <algorithm>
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

struct Description {
    PangoFontDescription* d;
    explicit Description(const UIFont& font) : d(pango_font_description_new()) {
        pango_font_description_set_family(d, font.drawingFamily().c_str());
        pango_font_description_set_weight(d, font.isBold() ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
        pango_font_description_set_style(d, font.isItalic() ? PANGO_STYLE_OBLIQUE : PANGO_STYLE_NORMAL);
        // One point is one unit of user space.
        pango_font_description_set_absolute_size(d, font.pointSize() * PANGO_SCALE);
    }
    ~Description() { pango_font_description_free(d); }
    Description(const Description&) = delete;
    Description& operator=(const Description&) = delete;
};

struct LayoutUnref {
    void operator()(PangoLayout* layout) const { g_object_unref(layout); }
};
using LayoutRef = std::unique_ptr<PangoLayout, LayoutUnref>;

// A line laid out for drawing, its baseline below the top of its line box, and the box its glyphs' ink takes
// from the layout's top left (points).
struct DrawnLine {
    LayoutRef layout;
    double baseline = 0;
    CGRect ink = CGRectZero;
};

// Lines drawn recently, by text and font: screens draw the same texts frame after frame, and laying a line out
// is most of what drawing it costs. Bounded, so that a long scroll through new texts does not grow it.
constexpr size_t kDrawnLinesKept = 2048;
constexpr size_t kMeasuringFontsKept = 32;

// Pango's font maps belong to one thread each: every thread measures and draws with a context of its own, and
// keeps the lines it drew (laid out in that context) beside it.
struct ThreadText {
    PangoContext* context;
    LruCache<DrawnLine> drawn{kDrawnLinesKept};
    // One layout per font for measuring, given each text in turn: a new layout and font description for every
    // width asked cost as much as shaping the text (truncating a line asks several).
    std::map<std::string, LayoutRef> measuring;
    ThreadText() {
        context = pango_font_map_create_context(pango_cairo_font_map_get_default());
        pango_cairo_context_set_font_options(context, fontOptions());
        pango_context_set_round_glyph_positions(context, FALSE);
    }
    ~ThreadText() {
        drawn.clear();  // the layouts refer to the context
        measuring.clear();
        g_object_unref(context);
    }
    ThreadText(const ThreadText&) = delete;
    ThreadText& operator=(const ThreadText&) = delete;
};

ThreadText& threadText() {
    thread_local ThreadText text;
    return text;
}

PangoContext* threadContext() { return threadText().context; }

PangoLayout* makeLayout(PangoContext* context, std::string_view text, const UIFont& font) {
    PangoLayout* layout = pango_layout_new(context);
    Description desc(font);
    pango_layout_set_font_description(layout, desc.d);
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
        PangoContext* context = threadContext();
        Description desc(font);
        PangoFontMetrics* m = pango_context_get_metrics(context, desc.d, nullptr);
        FontMetrics out;
        out.ascender = pango_font_metrics_get_ascent(m) / double(PANGO_SCALE);
        out.descender = -pango_font_metrics_get_descent(m) / double(PANGO_SCALE);
        double height = pango_font_metrics_get_height(m) / double(PANGO_SCALE);
        out.leading = height > out.ascender - out.descender ? height - (out.ascender - out.descender) : 0;
        pango_font_metrics_unref(m);
        out.capHeight = inkHeight(context, "H", font);
        out.xHeight = inkHeight(context, "x", font);
        platform::MutexLock lock(mutex_);
        cache_[key] = out;
        return out;
    }

    double lineWidth(std::string_view text, const UIFont& font) override {
        if (text.empty()) return 0;
        PangoRectangle logical;
        pango_layout_get_extents(measuringLayout(text, font), nullptr, &logical);
        return logical.width / double(PANGO_SCALE);
    }

    // Where each character starts on one line of the text, measured from the line's start, and the line's width
    // last; empty for text Pango would read otherwise (not UTF-8).
    std::vector<double> characterOffsets(const std::string& text, const std::vector<size_t>& starts,
                                         const UIFont& font) {
        if (text.empty() || !g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return {};
        PangoLayout* layout = measuringLayout(text, font);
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
    // The thread's measuring layout of the font, given the text.
    static PangoLayout* measuringLayout(std::string_view text, const UIFont& font) {
        ThreadText& thread = threadText();
        std::string fontKey = textFontKey(font);
        auto found = thread.measuring.find(fontKey);
        if (found == thread.measuring.end()) {
            // A handful of fonts are measured; a screen that used many more starts the set again.
            if (thread.measuring.size() >= kMeasuringFontsKept) thread.measuring.clear();
            found = thread.measuring.emplace(std::move(fontKey), LayoutRef(makeLayout(thread.context, text, font))).first;
        } else {
            pango_layout_set_text(found->second.get(), text.data(), static_cast<int>(text.size()));
        }
        return found->second.get();
    }

    static double inkHeight(PangoContext* context, const char* glyph, const UIFont& font) {
        PangoLayout* layout = makeLayout(context, glyph, font);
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
            LayoutRef layout(makeLayout(thread.context, "Katalog Suche Warenkorb", *font));
            PangoRectangle logical;
            pango_layout_get_extents(layout.get(), nullptr, &logical);
        }
    });
}

namespace {

// Whether every pixel the ink can touch lies inside the clip, for a drawing only moved and scaled: glyphs are
// placed to within half a device pixel and cover only pixels their outlines reach, so one pixel around the ink,
// rounded out, holds them all. Then the clip changes nothing, and drawing through it costs a mask per line.
bool inkInsideClip(cairo_t* cr, const CGRect& ink, const CGRect& clip) {
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    if (m.xy != 0 || m.yx != 0) return false;
    auto deviceBox = [&m](const CGRect& r, double (&box)[4]) {
        double x0 = m.xx * CGRectGetMinX(r) + m.x0, x1 = m.xx * CGRectGetMaxX(r) + m.x0;
        double y0 = m.yy * CGRectGetMinY(r) + m.y0, y1 = m.yy * CGRectGetMaxY(r) + m.y0;
        box[0] = std::min(x0, x1);
        box[1] = std::min(y0, y1);
        box[2] = std::max(x0, x1);
        box[3] = std::max(y0, y1);
    };
    double in[4], out[4];
    deviceBox(ink, in);
    deviceBox(clip, out);
    return out[0] <= std::floor(in[0] - 1) && out[1] <= std::floor(in[1] - 1) && out[2] >= std::ceil(in[2] + 1) &&
           out[3] >= std::ceil(in[3] + 1);
}

}  // namespace

void pangoDrawLine(cairo_t* cr, std::string_view text, const UIFont& font, CGPoint topLeft, double ascender,
                   const CGRect* clip) {
    if (text.empty()) return;
    ThreadText& thread = threadText();
    std::string key = textFontKey(font);
    key += '\0';
    key += text;
    DrawnLine* line = thread.drawn.find(key);
    if (!line) {
        // Laid out without the drawing's transformation: metrics are unhinted, so positions are the same at
        // every scale, and cairo renders the glyphs for the transformation in force when they are shown.
        DrawnLine made{LayoutRef(makeLayout(thread.context, text, font)), 0};
        made.baseline = pango_layout_get_baseline(made.layout.get()) / double(PANGO_SCALE);
        PangoRectangle ink;
        pango_layout_get_extents(made.layout.get(), &ink, nullptr);
        made.ink = CGRectMake(ink.x / double(PANGO_SCALE), ink.y / double(PANGO_SCALE),
                              ink.width / double(PANGO_SCALE), ink.height / double(PANGO_SCALE));
        line = &thread.drawn.insert(key, std::move(made));
    }
    CGPoint origin{topLeft.x, topLeft.y + ascender - line->baseline};
    if (clip) cairo_new_path(cr);
    bool clipped = clip && !inkInsideClip(cr, CGRectOffset(line->ink, origin.x, origin.y), *clip);
    if (clipped) {
        cairo_save(cr);
        cairo_rectangle(cr, clip->origin.x, clip->origin.y, clip->size.width, clip->size.height);
        cairo_clip(cr);
    }
    cairo_move_to(cr, origin.x, origin.y);
    pango_cairo_show_layout(cr, line->layout.get());
    if (clipped) cairo_restore(cr);
}

}  // namespace platform

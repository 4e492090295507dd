#include "platform/ui/PangoText.h"
#include <cairo-ft.h>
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

// Where one glyph of a line is drawn and the box its outline takes, for telling whether a clip at the line's
// box changes any pixel: the origin from the layout's top left (points), and the outline's extents from that
// origin, as the font reports them.
struct GlyphInk {
    double x = 0, y = 0;
    double left = 0, top = 0, right = 0, bottom = 0;
    // The outline's box in whole device pixels from the rounded origin, at the scale the line last found it for.
    double pixelLeft = 0, pixelTop = 0, pixelRight = 0, pixelBottom = 0;
};

struct PangoLine;
// Finds the line's inked glyphs; false when they do not tell where its pixels are drawn.
bool findGlyphInk(const PangoLine& line);

// One run of a shaped line as Pango's cairo renderer shows it: the run's font as cairo draws it, where the run
// starts from the layout's origin, and each drawn glyph with its place in the run (Pango units, as Pango keeps
// them, so that the drawing computes the same positions the renderer would).
struct GlyphRunToShow {
    cairo_scaled_font_t* font = nullptr;  // held
    int x = 0, y = 0;
    struct Glyph {
        unsigned long index;
        int x, yOffset;
    };
    std::vector<Glyph> glyphs;
};
// Finds the runs to show the line directly; false when the line has something only Pango's renderer draws
// (a missing character's box, offsets between runs, more than one line, a font cairo cannot hand over).
bool findRunsToShow(const PangoLine& line);

// A line shaped for measuring and drawing: its width, and once drawn, its baseline below the top of its line box,
// the box its glyphs' ink takes from the layout's top left (points) and each inked glyph's place and box. Laid
// out without the drawing's transformation: metrics are unhinted, so positions are the same at every scale, and
// cairo renders the glyphs for the transformation in force when they are shown. Only the thread that shaped it
// uses it.
struct PangoLine {
    explicit PangoLine(PangoLayout* layout) : layout(layout) {
        PangoRectangle logical;
        pango_layout_get_extents(layout, nullptr, &logical);
        width = logical.width / double(PANGO_SCALE);
    }
    ~PangoLine() {
        for (auto& run : runs) cairo_scaled_font_destroy(run.font);
        g_object_unref(layout);
    }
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
    // The line with its glyphs' ink found as well (only lines that come close to their box need it).
    const PangoLine& glyphsFound() const {
        if (!glyphsLooked) {
            glyphsKnown = findGlyphInk(*this);
            if (!glyphsKnown) glyphs.clear();
            glyphsLooked = true;
        }
        return *this;
    }

    // The line with its runs to show found (a line only measured never needs them).
    const PangoLine& runsFound() const {
        if (!runsLooked) {
            runsKnown = findRunsToShow(*this);
            runsLooked = true;
        }
        return *this;
    }

    PangoLayout* const layout;
    double width = 0;
    mutable bool isPlaced = false;
    mutable double baseline = 0;
    mutable CGRect ink = CGRectZero;
    // The inked glyphs in the order they are drawn, and whether they tell where every pixel of the line is
    // drawn: only for glyphs of outline fonts that cairo draws as reported (not made bold or slanted by cairo,
    // not coloured pictures) and that the font has (Pango draws a missing character's box itself).
    mutable bool glyphsLooked = false;
    mutable bool glyphsKnown = false;
    mutable std::vector<GlyphInk> glyphs;
    // The scale the glyphs' pixel boxes are for (none yet); the pixel rows all glyphs' boxes take from their
    // baseline, when they share one; and the columns the pictures took when last drawn from one place across
    // (a line drawn again moves up and down with its list, seldom across).
    mutable double pixelScaleX = 0, pixelScaleY = 0;
    mutable bool oneBaseline = false;
    mutable double pixelTop = 0, pixelBottom = 0;
    mutable double acrossFrom = HUGE_VAL, acrossDeviceOffset = 0, acrossLeft = 0, acrossRight = 0;
    mutable bool acrossShared = false;
    // The runs as Pango's cairo renderer would show them, found when first drawn; when not known the line is
    // drawn by the renderer.
    mutable bool runsLooked = false;
    mutable bool runsKnown = false;
    mutable std::vector<GlyphRunToShow> runs;
};

namespace {

// Lines measured or drawn recently, by text and font: screens draw the same texts frame after frame, a text is
// measured before it is drawn, and shaping a line is most of what measuring or drawing it costs. Bounded, so
// that a long scroll through new texts does not grow it. A line a shown drawing uses is held by its prepared
// text whether kept here or not, so the bound only needs to cover a screen's texts measured again: 512 lines
// are a full tablet list several times over, and a list scrolling through new rows reuses the heap of the lines
// it drops within a few hundred frames (with 2,048 the heap grew for most of a long scroll, a page fault or so a
// frame).
constexpr size_t kLinesKept = 512;
constexpr size_t kFontDescriptionsKept = 32;

// Pango's font maps belong to one thread each: every thread measures and draws with a context of its own, and
// keeps the lines it shaped (in that context) beside it.
struct ThreadText {
    PangoContext* context;
    LruCache<std::shared_ptr<const PangoLine>> lines{kLinesKept};
    // The fonts' descriptions, by textFontKey: made once, not for every line.
    std::map<std::string, PangoFontDescription*> descriptions;
    // Whether cairo draws a font's glyphs as the font reports their boxes, by font (each held).
    std::map<PangoFont*, bool> fontsAsReported;
    ThreadText() {
        context = pango_font_map_create_context(pango_cairo_font_map_get_default());
        pango_cairo_context_set_font_options(context, fontOptions());
        pango_context_set_round_glyph_positions(context, FALSE);
    }
    ~ThreadText() {
        lines.clear();  // the layouts refer to the context
        forgetDescriptions();
        for (auto& entry : fontsAsReported) g_object_unref(entry.first);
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

// Whether cairo draws the font's glyphs within the boxes the font reports: an outline font, drawn upright and
// without the boldening or slanting cairo adds itself to a face that has no such style, not in colour.
bool drawnAsReported(PangoFont* font) {
    if (!font || !PANGO_IS_CAIRO_FONT(font)) return false;
    auto& known = threadText().fontsAsReported;
    auto found = known.find(font);
    if (found != known.end()) return found->second;
    bool asReported = false;
    cairo_scaled_font_t* scaled = pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(font));
    if (scaled && cairo_scaled_font_get_type(scaled) == CAIRO_FONT_TYPE_FT) {
        cairo_matrix_t m;
        cairo_scaled_font_get_font_matrix(scaled, &m);
        if (m.xy == 0 && m.yx == 0 && m.xx > 0 && m.yy > 0 &&
            cairo_ft_font_face_get_synthesize(cairo_scaled_font_get_font_face(scaled)) == 0) {
            if (FT_Face face = cairo_ft_scaled_font_lock_face(scaled)) {
                asReported = FT_IS_SCALABLE(face) && !FT_HAS_COLOR(face);
                cairo_ft_scaled_font_unlock_face(scaled);
            }
        }
    }
    // A handful of fonts are in use; a screen that used many more starts the set again.
    if (known.size() >= kFontDescriptionsKept) {
        for (auto& entry : known) g_object_unref(entry.first);
        known.clear();
    }
    known.emplace(static_cast<PangoFont*>(g_object_ref(font)), asReported);
    return asReported;
}

}  // namespace

bool findGlyphInk(const PangoLine& line) {
    line.glyphs.clear();
    PangoLayoutIter* iter = pango_layout_get_iter(line.layout);
    bool known = true;
    do {
        PangoLayoutRun* run = pango_layout_iter_get_run_readonly(iter);
        if (!run) continue;
        PangoFont* font = run->item->analysis.font;
        if (!drawnAsReported(font) || run->start_x_offset != 0 || run->end_x_offset != 0) {
            known = false;
            break;
        }
        PangoRectangle runBox;
        pango_layout_iter_get_run_extents(iter, nullptr, &runBox);
        const int baselineAt = pango_layout_iter_get_run_baseline(iter);
        int x = runBox.x;
        for (int i = 0; i < run->glyphs->num_glyphs && known; ++i) {
            const PangoGlyphInfo& info = run->glyphs->glyphs[i];
            if (info.glyph != PANGO_GLYPH_EMPTY && (info.glyph & PANGO_GLYPH_UNKNOWN_FLAG)) {
                known = false;
            } else if (info.glyph != PANGO_GLYPH_EMPTY) {
                PangoRectangle box;
                pango_font_get_glyph_extents(font, info.glyph, &box, nullptr);
                if (box.width > 0 && box.height > 0)
                    line.glyphs.push_back({(x + info.geometry.x_offset) / double(PANGO_SCALE),
                                           (baselineAt + info.geometry.y_offset) / double(PANGO_SCALE),
                                           box.x / double(PANGO_SCALE), box.y / double(PANGO_SCALE),
                                           (box.x + box.width) / double(PANGO_SCALE),
                                           (box.y + box.height) / double(PANGO_SCALE)});
            }
            x += info.geometry.width;
        }
    } while (known && pango_layout_iter_next_run(iter));
    pango_layout_iter_free(iter);
    return known;
}

bool findRunsToShow(const PangoLine& line) {
    auto forget = [&line] {
        for (auto& run : line.runs) cairo_scaled_font_destroy(run.font);
        line.runs.clear();
        return false;
    };
    if (pango_layout_get_line_count(line.layout) != 1 || pango_layout_get_attributes(line.layout)) return false;
    // Where the renderer puts the line: its logical left and its baseline from the layout's origin.
    PangoLayoutIter* iter = pango_layout_get_iter(line.layout);
    PangoRectangle logical;
    pango_layout_iter_get_line_extents(iter, nullptr, &logical);
    const int baseline = pango_layout_iter_get_baseline(iter);
    PangoLayoutLine* layoutLine = pango_layout_iter_get_line_readonly(iter);
    pango_layout_iter_free(iter);
    if (!layoutLine) return false;
    int along = 0;
    for (GSList* item = layoutLine->runs; item; item = item->next) {
        auto* run = static_cast<PangoGlyphItem*>(item->data);
        PangoFont* font = run->item->analysis.font;
        if (run->y_offset != 0 || run->start_x_offset != 0 || run->end_x_offset != 0 || !font ||
            !PANGO_IS_CAIRO_FONT(font))
            return forget();
        cairo_scaled_font_t* scaled = pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(font));
        if (!scaled || cairo_scaled_font_status(scaled) != CAIRO_STATUS_SUCCESS) return forget();
        GlyphRunToShow shown;
        shown.font = cairo_scaled_font_reference(scaled);
        shown.x = logical.x + along;
        shown.y = baseline;
        int position = 0;
        bool drawable = true;
        for (int i = 0; i < run->glyphs->num_glyphs; ++i) {
            const PangoGlyphInfo& info = run->glyphs->glyphs[i];
            if (info.glyph != PANGO_GLYPH_EMPTY) {
                // A missing character's box is drawn by the renderer itself (a space stands for nothing).
                if (info.glyph & PANGO_GLYPH_UNKNOWN_FLAG) drawable = drawable && info.glyph == (0x20 | PANGO_GLYPH_UNKNOWN_FLAG);
                else shown.glyphs.push_back({info.glyph, position + info.geometry.x_offset, info.geometry.y_offset});
            }
            position += info.geometry.width;
        }
        line.runs.push_back(std::move(shown));
        if (!drawable) return forget();
        along += pango_glyph_string_get_width(run->glyphs);
    }
    return true;
}

namespace {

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

    std::vector<char32_t> charactersWithoutGlyph(std::string_view text, const UIFont& font) override {
        std::vector<char32_t> missing;
        if (text.empty()) return missing;
        auto shaped = pangoLine(text, font);
        PangoLayoutIter* iter = pango_layout_get_iter(shaped->layout);
        do {
            PangoLayoutRun* run = pango_layout_iter_get_run_readonly(iter);
            if (!run) continue;
            for (int i = 0; i < run->glyphs->num_glyphs; ++i) {
                const PangoGlyph glyph = run->glyphs->glyphs[i].glyph;
                // Pango keeps the character in its unknown glyph. A blank no font has is drawn as nothing, as it
                // should be, and bytes that are no UTF-8 are not a font's matter.
                if (glyph == PANGO_GLYPH_EMPTY || glyph == PANGO_GLYPH_INVALID_INPUT ||
                    !(glyph & PANGO_GLYPH_UNKNOWN_FLAG) || glyph == (0x20 | PANGO_GLYPH_UNKNOWN_FLAG))
                    continue;
                missing.push_back(static_cast<char32_t>(glyph & ~PANGO_GLYPH_UNKNOWN_FLAG));
            }
        } while (pango_layout_iter_next_run(iter));
        pango_layout_iter_free(iter);
        return missing;
    }

    // Where each character (or cluster of characters, by its byte start) starts on one line of the text,
    // measured from the line's start, and the line's width last; empty for text Pango would read otherwise (not
    // UTF-8).
    std::vector<double> characterOffsets(const std::string& text, const std::vector<size_t>& starts,
                                         const UIFont& font) {
        if (text.empty() || !g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return {};
        auto shaped = pangoLine(text, font);
        PangoLayout* layout = shaped->layout;
        PangoLayoutLine* line = pango_layout_get_line_readonly(layout, 0);
        if (!line || pango_layout_get_line_count(layout) != 1) return {};
        // The code points' advances run by run (one shaping for the whole line); left to right only.
        const long characters = g_utf8_strlen(text.data(), static_cast<gssize>(text.size()));
        if (characters < static_cast<long>(starts.size())) return {};
        std::vector<int> advances(static_cast<size_t>(characters), 0);
        for (GSList* runs = line->runs; runs; runs = runs->next) {
            auto* run = static_cast<PangoGlyphItem*>(runs->data);
            if (run->item->analysis.level % 2) return {};
            long first = g_utf8_pointer_to_offset(text.data(), text.data() + run->item->offset);
            std::vector<int> widths(static_cast<size_t>(run->item->num_chars));
            pango_glyph_item_get_logical_widths(run, text.data(), widths.data());
            for (int i = 0; i < run->item->num_chars; ++i)
                if (size_t(first + i) < advances.size()) advances[size_t(first + i)] += widths[size_t(i)];
        }
        // Each start's offset is the advance of the code points before it.
        std::vector<double> offsets;
        offsets.reserve(starts.size() + 1);
        long at = 0;
        size_t next = 0;
        const char* point = text.data();
        for (int advance : advances) {
            const size_t byte = static_cast<size_t>(point - text.data());
            if (next < starts.size() && starts[next] == byte) {
                offsets.push_back(at / double(PANGO_SCALE));
                ++next;
            }
            at += advance;
            point = g_utf8_next_char(point);
        }
        if (next != starts.size()) return {};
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

std::vector<std::string_view> textClusters(std::string_view text) {
    // Below U+0300 (lead bytes below 0xCC) no code point joins the one before it: each is a cluster of its own,
    // as most of what a shop shows is, without asking Pango.
    const bool simple = std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0xCC; });
    if (simple || !g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return utf8Characters(text);
    const long characters = g_utf8_strlen(text.data(), static_cast<gssize>(text.size()));
    std::vector<PangoLogAttr> attrs(static_cast<size_t>(characters) + 1);
    pango_get_log_attrs(text.data(), static_cast<int>(text.size()), -1, pango_language_from_string("en"), attrs.data(),
                        static_cast<int>(attrs.size()));
    std::vector<std::string_view> clusters;
    const char* point = text.data();
    const char* clusterStart = point;
    for (long i = 0; i < characters; ++i) {
        if (i > 0 && attrs[static_cast<size_t>(i)].is_cursor_position) {
            clusters.emplace_back(clusterStart, static_cast<size_t>(point - clusterStart));
            clusterStart = point;
        }
        point = g_utf8_next_char(point);
    }
    if (point > clusterStart) clusters.emplace_back(clusterStart, static_cast<size_t>(point - clusterStart));
    return clusters;
}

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

// The clip a line needs, in device pixels, for a drawing only moved and scaled. What cairo does with glyphs
// under a rectangular clip, which decides it:
// - Each glyph is drawn at its origin rounded to the nearest whole device pixel, as a picture of its outline's
//   box (at the size the scale gives) rounded out to whole pixels; no pixel outside the pictures changes.
// - An edge of the clip that the pictures stay inside is dropped; one on a whole pixel boundary that cuts them
//   cuts them there, and the glyphs are still drawn one by one straight onto the picture.
// - An edge between pixels that cuts the pictures cuts them at the whole pixel outside it (the pixel it passes
//   through is not weighed), but makes cairo draw all the glyphs into a mask first and then the mask: where two
//   glyphs' pictures share a pixel, that pixel comes out slightly other than drawn one by one.
// So an edge changes nothing when the pictures stay inside the first whole pixel boundary within it, and
// nothing either when it lies between pixels, the pictures stay inside the whole pixel boundary outside it and
// no two pictures share a pixel. Else the clip is set as given, but with the edges that change nothing put on
// the whole pixel outside them (the same pixels, and a clip on whole pixels spares the mask). Most lines stay
// more than a pixel inside their box, which their ink as a whole shows; only a line that comes closer is looked
// at glyph by glyph. One whose glyphs are not all drawn as their font reports them then keeps the clip as given,
// as does any line in a drawing turned or mirrored.
struct LineClip {
    bool needed = false;
    bool device = false;  // whether `box` is in device pixels (else the clip as given, in user space)
    double box[4] = {0, 0, 0, 0};  // left, top, right, bottom
};

// How far a glyph's origin, as computed here, may stand from where cairo rounds it: the point passes through
// cairo's fixed-point current point (a 256th of a pixel) and is transformed again; a rounding that falls within
// it is taken both ways.
constexpr double kOriginSlack = 1.0 / 128;
// How far the outline's box at the drawing's scale may stand from the box the font reports at one point a unit
// (scaled): the outline's points are rounded to a 64th of a pixel at each size.
constexpr double kOutlineSlack = 1.0 / 16;

std::atomic<bool> lineClipsAlways{false};

// The whole number at or below `v`, and at or above: device coordinates are far within the range of a long.
inline double pixelBelow(double v) {
    const double whole = double(static_cast<long long>(v));
    return whole > v ? whole - 1 : whole;
}
inline double pixelAbove(double v) {
    const double whole = double(static_cast<long long>(v));
    return whole < v ? whole + 1 : whole;
}

// The whole pixels the glyphs' pictures may cover (left, top, right, bottom: the first and one past the last)
// for a drawing with the device transformation `m`, and whether two of them may share a pixel.
struct GlyphPictures {
    double box[4] = {HUGE_VAL, HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    bool shared = false;
};

GlyphPictures glyphPictures(const cairo_matrix_t& m, const PangoLine& line, CGPoint origin) {
    if (line.pixelScaleX != m.xx || line.pixelScaleY != m.yy) {
        line.oneBaseline = true;
        line.pixelTop = HUGE_VAL;
        line.pixelBottom = -HUGE_VAL;
        for (GlyphInk& g : line.glyphs) {
            g.pixelLeft = pixelBelow(m.xx * g.left - kOutlineSlack);
            g.pixelTop = pixelBelow(m.yy * g.top - kOutlineSlack);
            g.pixelRight = pixelAbove(m.xx * g.right + kOutlineSlack);
            g.pixelBottom = pixelAbove(m.yy * g.bottom + kOutlineSlack);
            line.oneBaseline = line.oneBaseline && g.y == line.glyphs.front().y;
            line.pixelTop = std::min(line.pixelTop, g.pixelTop);
            line.pixelBottom = std::max(line.pixelBottom, g.pixelBottom);
        }
        line.pixelScaleX = m.xx;
        line.pixelScaleY = m.yy;
        line.acrossFrom = HUGE_VAL;
    }
    // Where an origin is rounded to: the whole pixels nearest it, both of them where it lies within the slack of
    // half a pixel.
    auto rounded = [](double at, double& low, double& high) {
        const double whole = pixelBelow(at + 0.5);
        low = at + 0.5 - whole < kOriginSlack ? whole - 1 : whole;
        high = whole + 1 - (at + 0.5) <= kOriginSlack ? whole + 1 : whole;
    };
    GlyphPictures out;
    if (line.glyphs.empty()) return out;
    if (origin.x != line.acrossFrom || m.x0 != line.acrossDeviceOffset) {
        double leftmost = HUGE_VAL, rightmost = -HUGE_VAL;
        bool shared = false;
        for (const GlyphInk& g : line.glyphs) {
            double low, high;
            rounded(m.xx * (origin.x + g.x) + m.x0, low, high);
            const double left = low + g.pixelLeft, right = high + g.pixelRight;
            // Pictures in the order drawn, each wholly right of all before it, share no pixel.
            if (left < rightmost) shared = true;
            leftmost = std::min(leftmost, left);
            rightmost = std::max(rightmost, right);
        }
        line.acrossFrom = origin.x;
        line.acrossDeviceOffset = m.x0;
        line.acrossLeft = leftmost;
        line.acrossRight = rightmost;
        line.acrossShared = shared;
    }
    out.box[0] = line.acrossLeft;
    out.box[2] = line.acrossRight;
    out.shared = line.acrossShared;
    double top, bottom;
    if (line.oneBaseline) {
        rounded(m.yy * (origin.y + line.glyphs.front().y) + m.y0, top, bottom);
        out.box[1] = top + line.pixelTop;
        out.box[3] = bottom + line.pixelBottom;
        return out;
    }
    for (const GlyphInk& g : line.glyphs) {
        rounded(m.yy * (origin.y + g.y) + m.y0, top, bottom);
        out.box[1] = std::min(out.box[1], top + g.pixelTop);
        out.box[3] = std::max(out.box[3], bottom + g.pixelBottom);
    }
    return out;
}

LineClip lineClip(cairo_t* cr, const PangoLine& line, CGPoint origin, const CGRect& clip) {
    LineClip out;
    if (lineClipsAlways.load(std::memory_order_relaxed)) {
        out.needed = true;
        return out;
    }
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    if (m.xy != 0 || m.yx != 0 || m.xx <= 0 || m.yy <= 0) {
        out.needed = true;
        return out;
    }
    out.box[0] = m.xx * CGRectGetMinX(clip) + m.x0;
    out.box[1] = m.yy * CGRectGetMinY(clip) + m.y0;
    out.box[2] = m.xx * CGRectGetMaxX(clip) + m.x0;
    out.box[3] = m.yy * CGRectGetMaxY(clip) + m.y0;
    // First the ink as a whole, with a whole pixel around it for the rounding of the glyphs' origins: most lines
    // are clear of their box by more than that.
    const CGRect ink = CGRectOffset(line.ink, origin.x, origin.y);
    const double reach[4] = {pixelBelow(m.xx * CGRectGetMinX(ink) + m.x0 - 1),
                             pixelBelow(m.yy * CGRectGetMinY(ink) + m.y0 - 1),
                             pixelAbove(m.xx * CGRectGetMaxX(ink) + m.x0 + 1),
                             pixelAbove(m.yy * CGRectGetMaxY(ink) + m.y0 + 1)};
    bool clear[4];
    for (int edge = 0; edge < 4; ++edge)
        clear[edge] = edge < 2 ? out.box[edge] <= reach[edge] : out.box[edge] >= reach[edge];
    bool needed = !(clear[0] && clear[1] && clear[2] && clear[3]);
    if (needed) {
        // Then the glyphs' pictures, for a line that comes close to its box.
        if (!line.glyphsFound().glyphsKnown) {
            out.needed = true;
            return out;
        }
        const GlyphPictures pictures = glyphPictures(m, line, origin);
        bool between = false;
        needed = false;
        for (int edge = 0; edge < 4; ++edge) {
            if (clear[edge]) continue;
            const double at = out.box[edge], drawn = pictures.box[edge];
            if (edge < 2 ? drawn >= pixelAbove(at) : drawn <= pixelBelow(at)) clear[edge] = true;
            else if (edge < 2 ? drawn >= pixelBelow(at) : drawn <= pixelAbove(at)) between = true;
            else needed = true;
        }
        needed = needed || (between && pictures.shared);
    }
    out.needed = needed;
    out.device = true;
    if (needed)
        for (int edge = 0; edge < 4; ++edge)
            if (clear[edge]) out.box[edge] = edge < 2 ? pixelBelow(out.box[edge]) : pixelAbove(out.box[edge]);
    return out;
}

}  // namespace

void pangoSetLineClipsAlways(bool always) { lineClipsAlways.store(always, std::memory_order_relaxed); }

namespace {
std::atomic<bool> linesThroughRenderer{false};
}  // namespace

void pangoSetLinesThroughRenderer(bool always) { linesThroughRenderer.store(always, std::memory_order_relaxed); }

bool pangoLineClipNeeded(cairo_t* cr, std::string_view text, const UIFont& font, CGPoint topLeft, double ascender,
                         const CGRect& clip) {
    if (text.empty()) return false;
    const PangoLine& line = pangoLine(text, font)->placed();
    return lineClip(cr, line, CGPoint{topLeft.x, topLeft.y + ascender - line.baseline}, clip).needed;
}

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
    // The line is placed by a current point; where there was no path, none is left behind, so that a restore of
    // the state after it has no path to keep.
    const bool hadPath = cairo_has_current_point(cr);
    if (clip) cairo_new_path(cr);
    LineClip lineBox = clip ? lineClip(cr, line, origin, *clip) : LineClip{};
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
    if (!linesThroughRenderer.load(std::memory_order_relaxed) && line.runsFound().runsKnown) {
        // The glyphs shown straight from the kept runs, at the places Pango's renderer computes from the current
        // point (read back as it reads it): a list drawing the same rows frame after frame skips walking the
        // layout each time.
        double x = 0, y = 0;
        cairo_get_current_point(cr, &x, &y);
        thread_local std::vector<cairo_glyph_t> glyphs;
        for (const GlyphRunToShow& run : line.runs) {
            if (run.glyphs.empty()) continue;
            const double baseX = x + double(run.x) / PANGO_SCALE, baseY = y + double(run.y) / PANGO_SCALE;
            glyphs.clear();
            for (const GlyphRunToShow::Glyph& g : run.glyphs)
                glyphs.push_back({g.index, baseX + double(g.x) / PANGO_SCALE,
                                  g.yOffset == 0 ? baseY : baseY + double(g.yOffset) / PANGO_SCALE});
            cairo_set_scaled_font(cr, run.font);
            cairo_show_glyphs(cr, glyphs.data(), int(glyphs.size()));
        }
    } else {
        pango_cairo_show_layout(cr, line.layout);
    }
    if (lineBox.needed) cairo_restore(cr);
    if (!hadPath) cairo_new_path(cr);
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

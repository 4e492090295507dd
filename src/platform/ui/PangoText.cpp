#include "platform/ui/PangoText.h"
#include <pango/pangocairo.h>
#include <map>
#include <mutex>
#include <tuple>
#include "platform/ui/TextMeasurer.h"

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

// Pango's font maps belong to one thread each: every thread measures with a context of its own.
PangoContext* threadContext() {
    struct Holder {
        PangoContext* context;
        Holder() {
            context = pango_font_map_create_context(pango_cairo_font_map_get_default());
            pango_cairo_context_set_font_options(context, fontOptions());
            pango_context_set_round_glyph_positions(context, FALSE);
        }
        ~Holder() { g_object_unref(context); }
    };
    thread_local Holder holder;
    return holder.context;
}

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
            std::lock_guard lock(mutex_);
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
        std::lock_guard lock(mutex_);
        cache_[key] = out;
        return out;
    }

    double lineWidth(std::string_view text, const UIFont& font) override {
        if (text.empty()) return 0;
        PangoLayout* layout = makeLayout(threadContext(), text, font);
        PangoRectangle logical;
        pango_layout_get_extents(layout, nullptr, &logical);
        g_object_unref(layout);
        return logical.width / double(PANGO_SCALE);
    }

private:
    static double inkHeight(PangoContext* context, const char* glyph, const UIFont& font) {
        PangoLayout* layout = makeLayout(context, glyph, font);
        PangoRectangle ink;
        pango_layout_get_extents(layout, &ink, nullptr);
        double baseline = pango_layout_get_baseline(layout) / double(PANGO_SCALE);
        g_object_unref(layout);
        return baseline - ink.y / double(PANGO_SCALE);
    }

    std::mutex mutex_;
    std::map<std::tuple<std::string, bool, bool, double>, FontMetrics> cache_;
};

}  // namespace

std::shared_ptr<TextMeasurer> makePangoTextMeasurer() { return std::make_shared<PangoTextMeasurer>(); }

void pangoDrawLine(cairo_t* cr, std::string_view text, const UIFont& font, CGPoint topLeft, double ascender) {
    if (text.empty()) return;
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoContext* context = pango_layout_get_context(layout);
    pango_cairo_context_set_font_options(context, fontOptions());
    pango_context_set_round_glyph_positions(context, FALSE);
    pango_layout_context_changed(layout);
    Description desc(font);
    pango_layout_set_font_description(layout, desc.d);
    pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
    pango_layout_set_single_paragraph_mode(layout, TRUE);
    double baseline = pango_layout_get_baseline(layout) / double(PANGO_SCALE);
    cairo_move_to(cr, topLeft.x, topLeft.y + ascender - baseline);
    pango_cairo_show_layout(cr, layout);
    g_object_unref(layout);
}

}  // namespace platform

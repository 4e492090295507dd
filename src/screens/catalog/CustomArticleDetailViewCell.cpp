#include "screens/catalog/CustomArticleDetailViewCell.h"
#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include "foundation/ZDRLocalization.h"
#include "model/AggregateArticle.h"
#include "model/RArticle.h"
#include "platform/ui/CGContext.h"
#include "platform/ui/TextMeasurer.h"
#include "screens/common/CustomPickerButton.h"
#include "screens/common/CustomTableViewCell.h"

using namespace platform;

void CustomArticleDetailViewCell::drawBackground(CGContext& context, const CGRect& bounds, uint32_t, bool) {
    auto bound = article();
    if (!bound) return;
    double H = bounds.size.height;
    auto value = UIFont::systemFontOfSize(11);
    auto label = UIFont::boldSystemFontOfSize(11);
    CGSize icon = iconSize();
    bool hasIcon = false;
    if (auto shown = picture(hasIcon)) detailcell::drawPicturePanel(context, shown, CGRectMake(5, H / 2 - icon.height / 2, icon.width, icon.height));
    if (!hasIcon) {
        // Centred on the picture's column, its bottom 2 points above the picture's bottom edge.
        auto small = UIFont::systemFontOfSize(10);
        std::string text = ZDRLocalizedString("no_image");
        CGSize size = sizeWithFont(text, small, CGSizeMake(icon.width, 2 * value->lineHeight()), NSLineBreakMode::WordWrap);
        double bottom = H / 2 + icon.height / 2 - 2;
        context.setFillColor(detailcell::darkGrey());
        context.drawText(text, CGRectIntegral(CGRectMake(icon.width / 2 + 5 - size.width / 2, bottom - size.height, size.width, size.height)),
                         small, NSLineBreakMode::WordWrap, NSTextAlignment::Center);
    }
    auto record = bound->article();
    if (!record) return;
    setAccessibilityLabel(record->name());
    double X = icon.width + 10, V = X + kLabelWidth, valueWidth = std::max(0.0, textRightEdge(bounds, 10) - V);
    double L = value->lineHeight(), S = verticalLabelSpace();
    std::array<std::pair<const char*, const std::string*>, 4> lines{{{"article_nr", &record->number()},
                                                                     {"article_unit", &record->unit()},
                                                                     {"supplier", &record->supplier()},
                                                                     {"article_type", &record->description()}}};
    double top = drawTitle(context, *record, bounds, X);
    // A value wider than its column goes on as many lines, broken between words, as the cell has room for (the
    // block stays centred, taller); where the room ends it is cut after its last whole word that fits.
    std::array<int, 4> rows{};
    int n = 0, fields = 0;
    for (size_t i = 0; i < lines.size(); ++i) fields += lines[i].second->empty() ? 0 : 1;
    n = fields;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& text = *lines[i].second;
        if (text.empty()) continue;
        rows[i] = 1;
        if (sizeWithFont(text, value).width <= valueWidth) continue;
        bool wordsFit = true;
        for (size_t from = 0; from < text.size() && wordsFit;) {
            size_t blank = text.find(' ', from);
            std::string word = text.substr(from, blank == std::string::npos ? std::string::npos : blank - from);
            wordsFit = sizeWithFont(word, value).width <= valueWidth;
            from = blank == std::string::npos ? text.size() : blank + 1;
        }
        if (!wordsFit) continue;
        int wrapped = int(std::lround(sizeWithFont(text, value, CGSizeMake(valueWidth, 0), NSLineBreakMode::WordWrap).height / L));
        // The lines set close within a value; the block as high as the cell at most.
        if (wrapped > 1 && (n + wrapped - 1) * L + (fields - 1) * S <= H - top) {
            n += wrapped - 1;
            rows[i] = wrapped;
        }
    }
    double y = std::max(top, top + (H - top) / 2 - (n * L + fields * S) / 2);
    context.setFillColor(UIColor::blackColor());
    for (size_t i = 0; i < lines.size(); ++i) {
        const auto& [key, field] = lines[i];
        if (field->empty()) continue;
        context.drawText(ZDRLocalizedString(key), CGRectMake(X, y, kLabelWidth, L), label, NSLineBreakMode::TruncateTail,
                         NSTextAlignment::Left);
        if (rows[i] > 1)
            context.drawText(*field, CGRectMake(V, y, valueWidth, rows[i] * L), value, NSLineBreakMode::WordWrap,
                             NSTextAlignment::Left);
        else
            context.drawText(celldrawing::wholeWordsFitting(*field, value, valueWidth), CGRectMake(V, y, valueWidth, L), value,
                             NSLineBreakMode::TruncateTail, NSTextAlignment::Left);
        y += rows[i] * L + S;
    }
}

double CustomArticleDetailViewCell::drawTitle(CGContext&, const RArticle&, const CGRect&, double) { return 0; }

std::shared_ptr<ZDRPickerButton> CustomArticleDetailViewCell::pickerButton() {
    if (button()) return button();
    auto made = CustomPickerButton::make(pickerButtonFrame(), services().store());
    made->setPickerButtonMode(PickerButtonMode::CatalogueArticle, article());
    return installPickerButton(made);
}

#include "screens/catalog/CustomArticleDetailViewCell.h"
#include <algorithm>
#include <cctype>
#include <array>
#include <cmath>
#include <iterator>
#include <utility>
#include "foundation/ZDRLocalization.h"
#include "model/AggregateArticle.h"
#include "model/RArticle.h"
#include "platform/ui/CGContext.h"
#include "platform/ui/TextMeasurer.h"
#include "screens/common/CustomPickerButton.h"
#include "screens/common/CustomTableViewCell.h"

using namespace platform;

namespace {
const std::string kSoftHyphen = "\u00AD";

bool isVowel(const std::string& character) {
    static const std::string vowels[] = {"a", "e", "i", "o", "u", "y", "A", "E", "I", "O", "U", "Y", "ä", "ö", "ü", "Ä",
                                         "Ö", "Ü", "é", "è", "ê", "à", "â", "î", "ô", "û", "É", "È"};
    return std::find(std::begin(vowels), std::end(vowels), character) != std::end(vowels);
}

bool isLetter(const std::string& character) {
    unsigned char c = static_cast<unsigned char>(character[0]);
    return std::isalpha(c) || c >= 0x80;
}

std::string lowered(std::string character) {
    if (character.size() == 1) character[0] = char(std::tolower(static_cast<unsigned char>(character[0])));
    return character;
}

// Where the group of consonants that ends at the character i begins when they are written for one sound ("sch",
// "ch", "ck", "ph", "th"): a word is never broken inside such a group; i itself for any other consonant.
template <typename CharacterAt>
size_t clusterStart(const CharacterAt& character, size_t i) {
    if (i == 0) return i;
    const std::string here = lowered(character(i)), before = lowered(character(i - 1));
    if (here == "k" && before == "c") return i - 1;
    if (here != "h") return i;
    if (before == "c") return i >= 2 && lowered(character(i - 2)) == "s" ? i - 2 : i - 1;
    if (before == "p" || before == "t") return i - 1;
    return i;
}

// Where a word too wide for the width is broken: after its last soft hyphen that leaves a first part (with its
// hyphen shown) that fits, else after its last hard hyphen or slash that does, else between two of its letters
// with a hyphen added, three at least on either side where the width allows: the last place that fits where a
// syllable may start (a consonant before a vowel, "Selbstarre-tierend"), else the last that fits. Answers the
// first part as drawn and where the rest starts. A syllable starts before a group of letters written for one
// sound ("sch", "ch", "ck", "ph", "th"), not inside it.
std::pair<std::string, size_t> breakWord(const std::string& word, const UIFontPtr& font, double width) {
    auto fits = [&](const std::string& part) { return sizeWithFont(part, font).width <= width; };
    std::vector<size_t> starts;
    for (auto character : utf8Characters(word)) starts.push_back(size_t(character.data() - word.data()));
    starts.push_back(word.size());
    auto character = [&](size_t i) { return word.substr(starts[i], starts[i + 1] - starts[i]); };
    const size_t total = starts.size() - 1;
    size_t soft = std::string::npos, hard = std::string::npos, syllable = std::string::npos, any = std::string::npos;
    for (size_t i = 1; i < total; ++i) {
        const size_t at = starts[i];
        std::string head = word.substr(0, at);
        if (character(i) == kSoftHyphen && fits(head + "-")) soft = at;
        if ((word[at - 1] == '-' || word[at - 1] == '/') && fits(head)) hard = at;
        if (i < 3 || total - i < 3 || !fits(head + "-")) continue;
        any = at;
        if (isLetter(character(i)) && !isVowel(character(i)) && isVowel(character(i + 1)) && isLetter(character(i - 1))) {
            // Letters that stand for one sound start the syllable together: "Sicherheits-schalter", "Abde-ckung",
            // never "Sicherheitssc-halter".
            const size_t first = clusterStart(character, i);
            if (first == i) syllable = at;
            else if (first >= 3 && fits(word.substr(0, starts[first]) + "-")) syllable = starts[first];
        }
    }
    if (soft != std::string::npos) return {word.substr(0, soft) + "-", soft + kSoftHyphen.size()};
    if (hard != std::string::npos) return {word.substr(0, hard), hard};
    if (syllable != std::string::npos) return {word.substr(0, syllable) + "-", syllable};
    if (any != std::string::npos) return {word.substr(0, any) + "-", any};
    // Too narrow for three characters and a hyphen: as many characters as fit, one at least.
    size_t kept = 1;
    while (kept < total && fits(word.substr(0, starts[kept + 1]))) ++kept;
    return {word.substr(0, starts[kept]), starts[kept]};
}
}  // namespace

std::vector<std::string> CustomArticleDetailViewCell::valueLines(const std::string& text, const UIFontPtr& font,
                                                                 double width) {
    std::vector<std::string> lines;
    std::string line;
    for (size_t from = 0; from < text.size();) {
        size_t blank = text.find(' ', from);
        std::string word = text.substr(from, blank == std::string::npos ? std::string::npos : blank - from);
        from = blank == std::string::npos ? text.size() : blank + 1;
        if (word.empty()) continue;
        if (!line.empty() && sizeWithFont(line + " " + word, font).width <= width) {
            line += " " + word;
            continue;
        }
        if (!line.empty()) lines.push_back(line);
        while (width > 0 && sizeWithFont(word, font).width > width) {
            auto [first, rest] = breakWord(word, font, width);
            lines.push_back(first);
            word = word.substr(rest);
        }
        line = word;
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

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
    // block stays centred, taller); a word wider than the column is broken inside with a hyphen (`valueLines`).
    // Where the room ends it is cut after its last whole word that fits.
    std::array<int, 4> rows{};
    std::array<std::string, 4> broken{};  // a value with a word too wide for the column, as its lines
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
        int wrapped = 0;
        if (wordsFit) {
            wrapped = int(std::lround(sizeWithFont(text, value, CGSizeMake(valueWidth, 0), NSLineBreakMode::WordWrap).height / L));
        } else {
            // Such a word is broken with a hyphen rather than cut where its meaning is ("Selbstarreti…").
            auto parts = valueLines(text, value, valueWidth);
            wrapped = int(parts.size());
            for (const auto& part : parts) broken[i] += (broken[i].empty() ? "" : "\n") + part;
        }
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
            context.drawText(broken[i].empty() ? *field : broken[i], CGRectMake(V, y, valueWidth, rows[i] * L), value,
                             NSLineBreakMode::WordWrap, NSTextAlignment::Left);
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

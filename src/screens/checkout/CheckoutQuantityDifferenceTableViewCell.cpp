/*
 * Sets an ordered quantity against the deliverable one in a table row and names the article above
 * them. Set-up writes the quantities at once and starts a read of the article on the store calls,
 * whose answer comes back through takeArticle to fill in the name. The two share a read counter
 * that every set-up raises, so a reused cell drops an answer meant for an earlier row. New
 * quantities and an arriving name both ask for a layout, since the quantity labels are placed by
 * their measured widths.
 */
#include "screens/checkout/CheckoutQuantityDifferenceTableViewCell.h"
#include <cmath>
#include "foundation/ZDRLocalization.h"
#include "model/ModelServices.h"
#include "model/RArticle.h"
#include "model/ResourceAccess.h"
#include "model/ResourceAccessCalls.h"
#include "platform/ThreadChecker.h"
#include "platform/ui/TextMeasurer.h"
#include "screens/checkout/CheckoutFormLook.h"
#include "screens/checkout/CheckoutTemplateViewController.h"

namespace {
// Both the labels and the static row height take their font here, so the height is worked out from
// the font the text is drawn in.
platform::UIFontPtr rowFont() { return CheckoutFormLook::font("fontTextLabelMandatory"); }
}  // namespace

CheckoutQuantityDifferenceTableViewCell::CheckoutQuantityDifferenceTableViewCell(const std::string& reuseIdentifier)
    : CheckoutTemplateTableViewCell(reuseIdentifier) {
    articleNameLabel_ = CheckoutFormLook::rowLabel(rowFont());
    orderedLabel_ = CheckoutFormLook::rowLabel(rowFont());
    arrowLabel_ = CheckoutFormLook::rowLabel(rowFont());
    willDeliverLabel_ = CheckoutFormLook::rowLabel(rowFont());
    for (const auto& label : {orderedLabel_, arrowLabel_, willDeliverLabel_}) {
        // layoutSubviews works out these frames from the text, so no automatic resizing may shift
        // them.
        label->setAutoresizingMask(0);
        label->setTextAlignment(platform::NSTextAlignment::Right);
    }
    arrowLabel_->setText("\u279C");
    // The shortfall is marked in the colour of missing input, whose configured alpha is meant for a row's fill:
    // as the colour of text it is drawn opaque, or the amount would be too pale to read.
    if (auto missing = CheckoutFormLook::color("missingCell")) willDeliverLabel_->setTextColor(missing->colorWithAlphaComponent(1));
    for (const auto& label : {articleNameLabel_, orderedLabel_, arrowLabel_, willDeliverLabel_}) contentView()->addSubview(label);
}

double CheckoutQuantityDifferenceTableViewCell::heightFromCellConfiguration(const CheckoutTableViewCellConfiguration&) {
    // With a line height of 20, an ascender of 15 and a descender of -4 the row is 20 + 24 + 15 +
    // 4 = 63 high; layoutSubviews ends the quantity line at 31 + 19 = 50, which leaves 13 below
    // it.
    auto font = rowFont();
    return std::round(font->lineHeight() + 24 + font->ascender() - font->descender());
}

uint32_t CheckoutQuantityDifferenceTableViewCell::articleIdOf(const webservice::types_QuantityDifference& difference) {
    uint32_t id = 0;
    if (const auto& bytes = difference.articleId())
        for (size_t i = 0; i < bytes->size() && i < 4; ++i) id |= uint32_t((*bytes)[i]) << (8 * i);
    return id;
}

void CheckoutQuantityDifferenceTableViewCell::setupWithCellConfiguration(const CheckoutTableViewCellConfiguration& configuration,
                                                                         const std::shared_ptr<CheckoutTemplateViewController>& form,
                                                                         const platform::NSIndexPath& indexPath) {
    SC_ASSERT_MAIN_THREAD();
    CheckoutTemplateTableViewCell::setupWithCellConfiguration(configuration, form, indexPath);
    // Raised before any return below, so a cell set up without a difference also drops the answer
    // still on its way.
    const uint64_t read = ++articleReads_;  // an answer still on its way belongs to the earlier set-up
    auto difference = configuration.target.isObject()
                          ? std::dynamic_pointer_cast<webservice::types_QuantityDifference>(configuration.target.object())
                          : nullptr;
    if (!difference) {
        article_.reset();
        articleId_ = 0;
        for (const auto& label : {articleNameLabel_, orderedLabel_, willDeliverLabel_}) label->setText("");
        return;
    }
    // Both amounts stay whole: an order of 300 pieces never reads as one of 44.
    willDeliverLabel_->setText(std::to_string(difference->willDeliver().value_or(0)));
    orderedLabel_->setText(std::to_string(difference->ordered().value_or(0)));
    // Asked for before the early return: the same article may come with other quantities, whose
    // widths move the labels.
    setNeedsLayout();
    const uint32_t articleId = articleIdOf(*difference);
    // The id alone is not enough: a new cell holds id 0, which is also the id of a difference
    // without one, and an article that was not found is read again.
    if (article_ && articleId == articleId_) return;  // the row shown again: its name stays
    article_.reset();
    articleId_ = articleId;
    // A reused cell would otherwise show the previous article's name beside the new quantities
    // until the read ends.
    articleNameLabel_->setText(std::string());
    auto store = form ? form->services().store() : nullptr;
    auto access = store ? store->ra() : nullptr;
    if (!access) return;
    // Held weakly, so a pending read does not keep the cell alive. The read itself captures just
    // the id and leaves the cell alone.
    std::weak_ptr<CheckoutQuantityDifferenceTableViewCell> weak =
        std::static_pointer_cast<CheckoutQuantityDifferenceTableViewCell>(shared_from_this());
    access->calls().run([articleId](ResourceAccess& stores) { return stores.loadArticleSynchronous(articleId); }, weak,
                        [read](CheckoutQuantityDifferenceTableViewCell& cell, std::shared_ptr<RArticle> article) {
                            cell.takeArticle(read, std::move(article));
                        });
}

void CheckoutQuantityDifferenceTableViewCell::takeArticle(uint64_t read, std::shared_ptr<RArticle> article) {
    SC_ASSERT_MAIN_THREAD();
    if (read != articleReads_) return;
    article_ = std::move(article);
    // The shop names an article the catalogue no longer holds: the row says so, or its quantities would stand
    // under an empty line.
    if (article_) articleNameLabel_->setText(article_->name());
    else articleNameLabel_->setText(articleId_ ? ZDRLocalizedString("article_gone_from_catalogue") : std::string());
    setNeedsLayout();
}

bool CheckoutQuantityDifferenceTableViewCell::selectCell() {
    CheckoutTemplateTableViewCell::selectCell();
    handKeyboardBack();
    return true;
}

bool CheckoutQuantityDifferenceTableViewCell::selectCellMissingInput() {
    CheckoutTemplateTableViewCell::selectCellMissingInput();
    handKeyboardBack();
    return true;
}

void CheckoutQuantityDifferenceTableViewCell::layoutSubviews() {
    CheckoutTemplateTableViewCell::layoutSubviews();
    double width = contentView()->bounds().size.width;
    auto font = articleNameLabel_->font();
    double height = font->ascender() - font->descender();
    articleNameLabel_->setFrame(platform::CGRectMake(9, 11, width - 20, height));
    double y = font->lineHeight() + 12 - 1;
    // The quantities are placed from the right edge, each 10 left of the one before. In a width of
    // 320 with text widths 20, 15 and 20, x starts at 309 and the labels land at 289, 264 and 234.
    double x = width - 10 - 1;
    for (const auto& label : {willDeliverLabel_, arrowLabel_, orderedLabel_}) {
        double textWidth = platform::sizeWithFont(label->text(), label->font()).width;
        x -= textWidth + (label == willDeliverLabel_ ? 0 : 10);
        label->setFrame(platform::CGRectMake(x, y, textWidth, height));
    }
}

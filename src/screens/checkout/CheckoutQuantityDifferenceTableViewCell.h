#pragma once
#include <memory>
#include <string>
#include "platform/ui/UILabel.h"
#include "screens/checkout/CheckoutTemplateTableViewCell.h"
#include "webservice/TypesSchema.h"

class RArticle;

// One article the shop cannot deliver in the ordered quantity: the article's name on top and below it, from the
// right edge leftwards, the deliverable quantity (in the "missingCell" colour), an arrow and the ordered
// quantity. The record's target is the quantity difference (types_QuantityDifference). The article is read
// from the resource access by the difference's article id when the row is set up, on the store calls (off the
// main thread): the quantities show at once, the name when the article arrives; a cell set up again for the same
// article keeps the one it holds. An article the stores do not hold (a sync took it out of the catalogue) is named
// by the "article_gone_from_catalogue" note. Quantities are kept whole, however large. Main thread only.
class CheckoutQuantityDifferenceTableViewCell : public CheckoutTemplateTableViewCell {
public:
    explicit CheckoutQuantityDifferenceTableViewCell(const std::string& reuseIdentifier);

    static std::string identifier() { return "CheckoutQuantityDifferenceTableViewCell"; }
    // leading + 24 + ascender − descender of "fontTextLabelMandatory", rounded.
    static double heightFromCellConfiguration(const CheckoutTableViewCellConfiguration&);
    // The article id of a difference (its little-endian bytes), 0 without one.
    static uint32_t articleIdOf(const webservice::types_QuantityDifference& difference);

    void setupWithCellConfiguration(const CheckoutTableViewCellConfiguration& configuration,
                                    const std::shared_ptr<CheckoutTemplateViewController>& form,
                                    const platform::NSIndexPath& indexPath) override;
    bool selectCell() override;
    bool selectCellMissingInput() override;
    void layoutSubviews() override;

    const std::shared_ptr<platform::UILabel>& articleNameLabel() const { return articleNameLabel_; }
    const std::shared_ptr<platform::UILabel>& orderedLabel() const { return orderedLabel_; }
    const std::shared_ptr<platform::UILabel>& arrowLabel() const { return arrowLabel_; }
    const std::shared_ptr<platform::UILabel>& willDeliverLabel() const { return willDeliverLabel_; }
    const std::shared_ptr<RArticle>& article() const { return article_; }
    std::string className() const override { return "CheckoutQuantityDifferenceTableViewCell"; }

private:
    // The article read for the set-up numbered `read`; dropped when the cell has been set up again since.
    void takeArticle(uint64_t read, std::shared_ptr<RArticle> article);

    std::shared_ptr<platform::UILabel> articleNameLabel_, orderedLabel_, arrowLabel_, willDeliverLabel_;
    std::shared_ptr<RArticle> article_;
    uint32_t articleId_ = 0;
    uint64_t articleReads_ = 0;
};

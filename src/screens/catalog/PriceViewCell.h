#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include "model/AggregateListeners.h"
#include "platform/Subscription.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITableViewCell.h"

class AggregateArticle;
class RPrice;

// Told when a price cell needs another row height (the customer's rebate comment).
class PriceViewCellDelegate {
public:
    virtual ~PriceViewCellDelegate() = default;
    virtual void heightDidChange() = 0;
};

// The price row of the article detail: on the left the title ("price" and the currency) over the VAT remark; on
// the right one price, a rebate price over the struck-through old price, or up to three columns of scale prices
// with their minimum quantities under them, as many as fit beside the title (at least the first), the smallest
// quantities kept and placed at the right. A price per
// warehouse shows the price of the user's preferred warehouse, by that price's own type. Every column is as wide
// as the widest price or quantity text measured in the cell's life (it never shrinks).
//
// The amounts and the title share the title font; where the row is too narrow for the title, the gap and the first
// column at that size (a large configured font), both shrink a point at a time down to 11 points, then the title
// names the currency by its code ("Preis EUR"), and a title too long even so is cut after a whole word. An amount is
// never cut and never lies over the title.
//
// The cell listens to its article's price and recomputes on the main loop when a price arrives; also when the
// article record arrives, since whether scale prices start with the single price depends on its quantity step
// and the two records come in either order. Owned by the detail screen. Main thread only otherwise.
class PriceViewCell : public platform::UITableViewCell, public PriceListener, public ArticleListener {
public:
    static constexpr int kColumns = 3;

    PriceViewCell(platform::UITableViewCellStyle style, const std::string& reuseIdentifier);
    ~PriceViewCell() override;

    const std::shared_ptr<AggregateArticle>& article() const { return article_; }
    // A different article: the cell leaves the old one's price listeners, joins the new one's and computes.
    void setArticle(std::shared_ptr<AggregateArticle> article);
    std::shared_ptr<PriceViewCellDelegate> priceViewCellDelegate() const { return delegate_.lock(); }
    // Not owned.
    void setPriceViewCellDelegate(const std::shared_ptr<PriceViewCellDelegate>& delegate) { delegate_ = delegate; }

    // Sets the texts and the column count from the article's price, then asks for layout.
    virtual void computePrice();
    // The formatted price (VAT, divisor, currency); widens the column width.
    std::string textForVat(uint8_t vat, uint32_t price, const platform::UIFontPtr& font);
    // Fills the price and limit labels of a column.
    void addLabels(uint8_t vat, uint32_t price, uint32_t limit, int index = 0);
    // Title line, text line and 10.
    virtual double cellHeight() const;

    void updatedPrice(const RecordPtr<RPrice>& price, AggregateObject& aggregate) override;
    void updatedArticle(const RecordPtr<RArticle>& article, AggregateObject& aggregate) override;
    void layoutSubviews() override;

    int pricesCount() const { return pricesCount_; }
    double maxLabelWidth() const { return maxLabelWidth_; }
    // The font the amounts and the title are drawn in after fitting the row, and the column width at that size.
    const platform::UIFontPtr& priceFont() const { return priceFont_; }
    double priceColumn() const { return priceColumn_; }
    const std::shared_ptr<platform::UILabel>& titleLabel() const { return title_; }
    const std::shared_ptr<platform::UILabel>& vatLabel() const { return vat_; }
    const std::shared_ptr<platform::UILabel>& priceLabel(int index) const { return priceLabels_[size_t(index)]; }
    const std::shared_ptr<platform::UILabel>& limitLabel(int index) const { return limitLabels_[size_t(index)]; }
    const std::shared_ptr<platform::UILabel>& rebatePriceLabel() const { return rebatePrice_; }
    const std::shared_ptr<platform::UILabel>& oldPriceLabel() const { return oldPrice_; }
    const std::shared_ptr<platform::UILabel>& strikeLabel() const { return line_; }
    // The price record the cell shows: the preferred warehouse's entry of a price per warehouse.
    std::shared_ptr<const RPrice> shownPrice() const;

    std::string className() const override { return "PriceViewCell"; }

protected:
    platform::UIFontPtr titleFont_, textFont_;
    std::weak_ptr<PriceViewCellDelegate> delegate_;
    std::shared_ptr<platform::UILabel> title_, vat_, rebatePrice_, oldPrice_, line_;
    std::array<std::shared_ptr<platform::UILabel>, kColumns> priceLabels_, limitLabels_;
    platform::UIFontPtr priceFont_;
    double priceColumn_ = 0;
    // The height the lines are laid out in: the row's, or less at the top of it where the font was fitted smaller.
    double linesHeight_ = 0;
    // Sets the title's text and font, priceFont_ and priceColumn_ so that the title, a gap and one column fit the
    // width; the amount labels take the font.
    void fitRow(double width);

private:
    platform::Subscription priceListening_;    // to the article's price, while there is one
    platform::Subscription articleListening_;  // to its article record, likewise
    // The one place the cell registers with its article.
    void subscribe();
    void unsubscribe();
    void showTitle();
    void widen(const std::string& text, const platform::UIFontPtr& font);
    std::string titleText(bool code) const;

    std::shared_ptr<AggregateArticle> article_;
    int pricesCount_ = 0;
    double maxLabelWidth_ = 0;
    std::string widestPrice_;  // the widest amount measured, in the title font
    double limitWidth_ = 0;    // the widest quantity measured
};

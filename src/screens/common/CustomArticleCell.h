#pragma once
#include <cstdint>
#include <memory>
#include <vector>
#include "model/AggregateListeners.h"
#include "platform/Subscription.h"
#include "platform/ui/UIButton.h"
#include "screens/common/CustomTableViewCell.h"

class AggregateObject;
class CustomPickerButton;
class ModelServices;

// The customer's drawn article row (catalogue lists), and the base of the search, position and fulfilment
// rows. Layout for a row W × H, content moved down by the highlight offset c, D = (W − 113) / 2 − 10:
//
//   white icon panel (0, c, 54, H) and the icon fitted into (2, c + 8, 50, 50), when the icon has a picture;
//                the bundle's "no_image.png" there for an article without an icon
//   name         bold 14, black   (61, c + 4, W − 113, 20)
//   description  14, grey         (61, c + 24, W − 173, 20)
//   supplier     14, grey         (61, c + 44, D, 20)
//                (a text that does not fit shrinks to 11 points first; a description still too long takes a second
//                line where the row is high enough, beside the price, and the supplier moves down below it; the
//                supplier and that second line reach up to 4 points short of the price's leftmost text; what still
//                does not fit is cut after its last whole word)
//   unit         14, grey, right  (W − 132, c + 24, 60, 20)
//   price        drawPriceBlock (every kind for one pack where quantities count in packs, cellprices::rowQuantity;
//                plain: "<currency> <amount>" 14 black right-aligned in (D + 61, c + 44, D, 20);
//                rebate: the red new one where a plain one stands and the old amount small and struck
//                through below it when the row has room (kOldPriceBelowTop + kOldPriceLineHeight), else above
//                the new one; scale: the base
//                price where a plain one stands and the scale steps in 12 points below it, when the row has
//                room (kStepsBelowTop + kStepsLineHeight), else the steps in 10 points above the base price);
//                a price with its currency is fitted to the column (cellprices::fitPrice), its amount never cut
//
// A row whose article the catalogue no longer holds (its load failed: a sync took it out while a list, the
// favourites or an order keeps the line) says so where the name stands, grey, beside the bundle's "no_image.png";
// the line's quantity stays on its button. Without that the row would show its quantity and nothing else.
//
// The basket button (a CustomPickerButton, mode 4 here) is the cell's accessory and its only subview; a tap
// opens the quantity picker for the article (context 0), unless its stock is locked.
//
// The cell listens to its aggregate's article, icon and price and redraws when one arrives (a price that
// comes after the first drawing must show too). Registrations follow the bound element: they move when the
// content is updated after a binding (always on the main thread, right after it). Main thread only.
class CustomArticleCell : public CustomTableViewCell,
                         public ArticleListener,
                         public IconListener,
                         public PriceListener {
public:
    CustomArticleCell();
    ~CustomArticleCell() override;

    // The bound element as an aggregate; none for other elements.
    std::shared_ptr<AggregateObject> aggregate() const;
    // A row of a position that marks an article rather than holding a line of it (a favourite) is priced as the
    // catalogue's row is; the catalogue's rows are so already.
    virtual void setPricedAsCatalogueRow(bool catalogueRow) { (void)catalogueRow; }

    void drawStaticCellContent(platform::CGContext& context, const platform::CGRect& bounds) override;
    void updateContentView(platform::UIView& contentView) override;
    void layoutSubviews() override;
    void prepareForReuse() override;

    static platform::CGSize buttonSize() { return {40, 40}; }
    static constexpr double kStepsBelowTop = 62, kStepsLineHeight = 15, kStepsFontSize = 12;
    // A rebate's old amount (10 points, struck through) under the rebate price, when the row is tall enough.
    static constexpr double kOldPriceBelowTop = 62, kOldPriceLineHeight = 13;
    virtual void customizePickerButton(CustomPickerButton& button);
    const std::shared_ptr<CustomPickerButton>& button() const { return button_; }
    uint32_t quantityStep() const;
    uint32_t increment() const { return quantityStep(); }
    virtual uint32_t priceMultiplier() const { return 1; }
    // The basket flow of a tap on the button.
    virtual void buttonTapped(platform::UIControl& sender);

    void updatedArticle(const RecordPtr<RArticle>& article, AggregateObject& aggregate) override;
    void updatedIcon(const RecordPtr<RImage>& icon, AggregateObject& aggregate) override;
    void updatedPrice(const RecordPtr<RPrice>& price, AggregateObject& aggregate) override;
    void loadArticleError(const platform::ErrorPtr& error, AggregateObject& aggregate) override;

    std::string className() const override { return "CustomArticleCell"; }

protected:
    // Icon panel and icon, name, description, supplier and unit; the article record when it is there. For an
    // article that is gone, the placeholder picture and the note in the name's place (and none is answered).
    // priceLeft: where the price's leftmost text begins (infinity without a price).
    RecordPtr<RArticle> drawArticleColumns(platform::CGContext& context, const platform::CGRect& bounds, double c,
                                           double priceLeft);
    // The price texts of a catalogue row.
    virtual void drawPriceBlock(platform::CGContext& context, const platform::CGRect& bounds, double c);
    // Moves the listener registrations to the bound element; the button too.
    void followBinding();
    // Makes the basket button once (the fulfilment row has none).
    void makeButtonOnce();

private:
    void subscribe(const std::shared_ptr<AggregateObject>& aggregate);
    void unsubscribe();

    std::shared_ptr<CustomPickerButton> button_;
    std::vector<platform::Subscription> subscriptions_;  // to the aggregate at listenedToAddress_
    AggregateObject* listenedToAddress_ = nullptr;
};

// The price texts that every drawn row shows of a price record, for one unit of the row (rowQuantity pieces).
namespace cellprices {
// "<currency> <amount>": the currency of the shop and the amount for `quantity` pieces (old: before the rebate);
// empty when the price has no amount.
std::string priceText(const RPrice& price, bool old, uint64_t quantity = 1);
// The amount alone.
std::string amountText(const RPrice& price, bool old, uint64_t quantity = 1);
// How many pieces the price of a row counts: an article's quantity step where quantities count in packs (the shop
// switch "invisibleQtyStep"), else 1. A position's row names a piece's price.
uint64_t rowQuantity(AggregateObject& aggregate);
// A price text set into a row's price column `width` wide: at the font's size or smaller, a point at a time down
// to 11 points; a text that still does not fit shows the currency by its code instead of its name ("CHF 1.079,88"
// for "Franc suisse 1.079,88") at the largest of those sizes that holds it. The amount is never cut: a text too
// long even so keeps the smallest size and is drawn whole (drawPrice).
struct FittedPrice {
    std::string text;
    platform::UIFontPtr font;
};
// `currency` is the name the text begins with and `code` the one put in its place; a text that does not begin with
// the name followed by a blank (a price without currency) keeps its words.
FittedPrice fitPrice(const std::string& text, const std::string& currency, const std::string& code,
                     const platform::UIFontPtr& font, double width);
// The same with the currency the rows show now: the shop's, in the local user's choice.
FittedPrice fitPrice(const std::string& text, const platform::UIFontPtr& font, double width);
// Draws a fitted price right-aligned in (x, top, width, 20); a text wider than the column reaches left past it
// rather than lose a digit. Answers the width of the text drawn.
double drawPrice(platform::CGContext& context, const FittedPrice& price, double x, double top, double width,
                 const platform::UIColorPtr& color);
// The scale steps of a scale price, "+5 22.99  +20 19.99", as many whole steps as fit the width; empty
// for another price. Given the pieces of a line (a position's quantity), the steps start at the one those
// pieces reach, so that no step the line has passed stands beside it.
std::string scaleStepsText(AggregateObject& aggregate, double width, const platform::UIFontPtr& font,
                           uint64_t pieces = 0);
// A scale price in the price column (x, width) of a row of the height whose content starts at top: see the
// class comment (steps below the base price when the row has room, else small above it). `pieces` as for
// scaleBaseText.
void drawScalePrice(platform::CGContext& context, AggregateObject& aggregate, double x, double width, double top,
                    double height, uint64_t pieces = 0);
// A scale price's base price line ("price.singlePrice"), or empty for another price. Given the pieces of a
// line (not 0), the unit price at that many pieces instead: the price the basket bills each of them.
std::string scaleBaseText(AggregateObject& aggregate, uint64_t pieces = 0);
// The price of a position row in the column (x, width) of a row whose content starts at top: a rebate as
// "<currency> <new>" in red at top + 37 (14 points) with "<currency> <old>" struck through below it at top + 52
// (10 points), any other price as "<currency> <amount>" at top + 44 (14 points); right-aligned.
void drawPositionPrice(platform::CGContext& context, const RPrice& price, double x, double width, double top);
// Whether rows show prices: not while the local user of the store services hides them, nor while logged out
// where the shop hides prices then. Without store services (a row outside every screen) they show.
bool pricesVisible(const std::shared_ptr<ModelServices>& store);
}  // namespace cellprices

#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include "model/AggregateListeners.h"
#include "platform/Subscription.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UIViewController.h"
#include "toolkit/AsyncTableViewCell.h"
#include "toolkit/services/ScreenServices.h"

class AggregateArticle;
class ZDRPickerButton;

// The top row of the article detail: one drawn cell showing the article at a glance (its picture or a "no
// picture" placeholder, its name and up to four text lines), with the basket button as its accessory and a
// transparent zoom button over the picture that opens the full-screen image viewer. The subclasses draw (phone,
// tablet, the customer's label/value layout), lay out and zoom; this base binds the article, listens to it, makes
// the buttons and adds to the basket on a tap (picker context 1).
//
// Binding moves the cell's article and image registrations to the new article (binding the same one again
// registers it once), so nothing reaches a cell for an article it no longer shows; going away ends them. Listener
// calls may arrive on engine threads: the cell only asks for a redraw or a content update, which the async base
// runs on the main thread. Owned by the detail screen. Main thread only otherwise.
class ArticleDetailViewCellBase : public AsyncTableViewCell, public ArticleListener, public ImageListener, public IconListener {
public:
    ArticleDetailViewCellBase(platform::UITableViewCellStyle style = platform::UITableViewCellStyle::Default,
                              std::string reuseIdentifier = {});
    ~ArticleDetailViewCellBase() override;

    // Geometry. The picture size is asked of the cell's own class; the others always of this one.
    virtual platform::CGSize iconSize() const { return {70, 70}; }
    static platform::CGSize buttonSize() { return {40, 40}; }
    static platform::CGSize smallIconSize() { return {20, 24}; }
    static double verticalLabelSpace() { return 1; }

    // Rebinds the cell (see the class comment); a changed basket quantity of the article redraws it.
    void setAggregateObject(const DatasourceElementPtr& element, uint32_t rowIndex);
    std::shared_ptr<AggregateArticle> article() const;

    // The accessory basket button, made and installed on first use.
    virtual std::shared_ptr<ZDRPickerButton> pickerButton();
    const std::shared_ptr<ZDRPickerButton>& button() const { return button_; }
    // An article whose record is missing offers no basket button: withdrawn, the button stays hidden through
    // every layout (the table's layout shows a cell's accessory again), until the record comes.
    void setPickerButtonWithdrawn(bool withdrawn);
    // The picker button, then once the zoom button (when the article has a picture and its image record is there).
    virtual void initButtons();
    const std::shared_ptr<platform::UIButton>& zoomButton() const { return zoomButton_; }
    const std::shared_ptr<platform::UIImageView>& magnifier() const { return magnifier_; }

    // The article's quantity step, at least 1 (a step of 0 in the catalogue means one piece).
    uint32_t quantityStep() const;
    uint32_t increment() const { return quantityStep(); }
    // Adds to the basket through the quantity picker, unless the stock is locked.
    void buttonTapped();
    int32_t basketQuantity() const { return basketQuantity_; }

    // The place in the grouped section (1 single, 2 top, 3 middle, 4 bottom); drawing does not depend on it.
    int32_t position() const { return position_.load(); }
    void setPosition(int32_t position) { position_.store(position); }

    // What the subclasses do: the picture's top-left corner in the cell, and the zoom.
    virtual platform::CGPoint imageOffset() const = 0;
    virtual void zoom() = 0;

    void updateContentView(platform::UIView& contentView) override;
    // The drawing is made for the background view's bounds: it follows the cell's.
    void layoutSubviews() override;

    void updatedArticle(const RecordPtr<RArticle>& article, AggregateObject& aggregate) override;
    // Without its record the article cannot go into the basket: the button goes.
    void loadArticleError(const platform::ErrorPtr& error, AggregateObject& aggregate) override;
    void updatedImage(const RecordPtr<RImage>& image, AggregateObject& aggregate) override;
    void updatedIcon(const RecordPtr<RImage>& icon, AggregateObject& aggregate) override;

    std::string className() const override { return "ArticleDetailViewCellBase"; }

protected:
    // The picture the cell shows: the image record's when the article has an icon id (possibly none yet), else
    // the bundle's "no_image.png". `hasIcon` tells which. Until the detail's picture is in (and for an article
    // whose detail names none) the article's icon shows, as in its list row, rather than an empty panel.
    platform::UIImagePtr picture(bool& hasIcon) const;
    // The picker button's frame: (0, 0) and the button size, snapped outward to whole points.
    static platform::CGRect pickerButtonFrame();
    // Keeps the button as the cell's picker button: its tap adds to the basket; it becomes the accessory view.
    std::shared_ptr<ZDRPickerButton> installPickerButton(std::shared_ptr<ZDRPickerButton> button);
    // The zoom query: "hideBar" and the detail's image ids; none without a loaded detail.
    bool zoomQuery(platform::NavigatorQuery& query) const;
    // The basket's quantity of the article, 0 without a basket or an article.
    int32_t currentBasketQuantity() const;
    // Where the drawn texts end: 5 points left of the basket button where it is placed, else the cell's width
    // less the margin and the button's width (the button is laid over the drawing, so no text may run under it).
    double textRightEdge(const platform::CGRect& bounds, double margin) const;

private:
    void subscribe(const std::shared_ptr<AggregateArticle>& article);

    std::shared_ptr<ZDRPickerButton> button_;
    bool buttonWithdrawn_ = false;
    std::shared_ptr<platform::UIButton> zoomButton_;
    std::shared_ptr<platform::UIImageView> magnifier_;
    int32_t basketQuantity_ = 0;
    std::atomic<int32_t> position_{1};
    std::vector<platform::Subscription> subscriptions_;  // to the bound article
};

// What the detail cells draw with: the catalogue's configured fonts and colours, with fallbacks.
namespace detailcell {
platform::UIFontPtr textFont();
platform::UIFontPtr smallFont();
platform::UIFontPtr titleFont();
platform::UIColorPtr darkGrey();
// Draws `text` word-wrapped into the size and centred on the point, snapped outward to whole points.
void drawCentredText(platform::CGContext& context, const std::string& text, const platform::UIFontPtr& font,
                     platform::CGSize box, platform::CGPoint centre);
// Centres the picture at the rectangle on a white panel, scaled to fit with its aspect kept.
void drawPicturePanel(platform::CGContext& context, const platform::UIImagePtr& picture, const platform::CGRect& rect);
}  // namespace detailcell

/*
 * Builds the views of one table row and keeps their frames, stacking and colours in step with the
 * row's state. Setters that affect geometry store a value and ask for layout; layoutSubviews then
 * works out the frames from the stored state, from the outer edges inwards. Setters that affect
 * the selection look go through placeBackground instead, which restacks the backgrounds at once
 * and then passes the highlight on to the labels, image and accessory glyph. The rect methods
 * compute from state rather than reading frames back, so their answers hold even before a pending
 * layout has run.
 */
#include "platform/ui/UITableViewCell.h"
#include <algorithm>
#include <cmath>
#include "platform/ui/CGContext.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/UIWords.h"
#include "platform/ThreadChecker.h"

namespace platform {

namespace {

// One spacing for several gaps: right of the accessory, left and right of the content, between
// image and text, and on both sides of the delete title.
constexpr double kPadding = 10;

// The drawn accessories and editing controls: a chevron, a check mark, a round detail button, a red minus or a
// green plus.
class CellGlyphView : public UIView {
public:
    // DeleteConfirming is a separate kind so that turning the minus upright counts as a change in
    // setKind and triggers a redraw.
    enum class Kind { None, Chevron, Checkmark, DetailButton, Delete, DeleteConfirming, Insert };
    explicit CellGlyphView(Kind kind) : UIView(CGRectZero), kind_(kind) {
        setOpaque(false);
        setBackgroundColor(UIColor::clearColor());
        setUserInteractionEnabled(false);
    }
    // Layout calls this on each pass, so an unchanged kind must return early or every layout would
    // cause a redraw.
    void setKind(Kind kind) {
        if (kind == kind_) return;
        kind_ = kind;
        setNeedsDisplay();
    }
    Kind kind() const { return kind_; }
    void setHighlighted(bool highlighted) {
        if (highlighted == highlighted_) return;
        highlighted_ = highlighted;
        setNeedsDisplay();
    }
    // The shapes have fixed sizes and are placed around the middle of the bounds, so the frame
    // decides only where a glyph sits. The chevron, for example, spans 6 by 12 points in a frame
    // that may be as tall as the row.
    void drawRect(const CGRect&) override {
        CGContext* c = UIGraphicsGetCurrentContext();
        if (!c) return;
        CGRect b = bounds();
        double mx = CGRectGetMidX(b), my = CGRectGetMidY(b);
        // White keeps the mark readable on the selection colour. Only the chevron and check mark
        // depend on the highlight; the discs below bring their own background and look the same in
        // both states.
        UIColorPtr ink = highlighted_ ? UIColor::whiteColor() : UIColor::colorWithWhite(0.5);
        switch (kind_) {
            case Kind::None:
                return;
            case Kind::Chevron:
                c->setStrokeColor(ink);
                c->setLineWidth(2.5);
                c->beginPath();
                c->moveToPoint(mx - 3, my - 6);
                c->addLineToPoint(mx + 3, my);
                c->addLineToPoint(mx - 3, my + 6);
                c->strokePath();
                return;
            case Kind::Checkmark:
                c->setStrokeColor(highlighted_ ? UIColor::whiteColor() : UIColor::colorWithRed(0.2, 0.3, 0.5));
                c->setLineWidth(2.5);
                c->beginPath();
                c->moveToPoint(mx - 6, my);
                c->addLineToPoint(mx - 2, my + 5);
                c->addLineToPoint(mx + 6, my - 6);
                c->strokePath();
                return;
            case Kind::DetailButton:
            case Kind::Delete:
            case Kind::DeleteConfirming:
            case Kind::Insert: {
                UIColorPtr fill = kind_ == Kind::DetailButton ? UIColor::colorWithRed(0.2, 0.45, 0.9)
                                  : kind_ == Kind::Insert     ? UIColor::colorWithRed(0.2, 0.7, 0.25)
                                                              : UIColor::colorWithRed(0.85, 0.15, 0.15);
                c->setFillColor(fill);
                c->fillEllipseInRect(CGRectMake(mx - 10, my - 10, 20, 20));
                c->setStrokeColor(UIColor::whiteColor());
                c->setLineWidth(2.5);
                c->beginPath();
                // The symbol is built as one path on top of the filled disc and stroked once after
                // the branches, so each branch only adds lines.
                if (kind_ == Kind::DetailButton) {
                    c->moveToPoint(mx - 2, my - 3);
                    c->addLineToPoint(mx + 3, my);
                    c->addLineToPoint(mx - 2, my + 3);
                } else if (kind_ == Kind::DeleteConfirming) {
                    // The minus turned upright while the deletion waits for its confirmation.
                    c->moveToPoint(mx, my - 5);
                    c->addLineToPoint(mx, my + 5);
                } else {
                    c->moveToPoint(mx - 5, my);
                    c->addLineToPoint(mx + 5, my);
                    // The horizontal bar is already in the path as the minus; a second, vertical
                    // piece turns it into a plus.
                    if (kind_ == Kind::Insert) {
                        c->moveToPoint(mx, my - 5);
                        c->addLineToPoint(mx, my + 5);
                    }
                }
                c->strokePath();
                return;
            }
        }
    }

private:
    Kind kind_;
    bool highlighted_ = false;
};

// None leaves the switch and shares the final return, so a value outside the enumeration also
// draws nothing.
CellGlyphView::Kind glyphFor(UITableViewCellAccessoryType type) {
    switch (type) {
        case UITableViewCellAccessoryType::DisclosureIndicator: return CellGlyphView::Kind::Chevron;
        case UITableViewCellAccessoryType::DetailDisclosureButton: return CellGlyphView::Kind::DetailButton;
        case UITableViewCellAccessoryType::Checkmark: return CellGlyphView::Kind::Checkmark;
        case UITableViewCellAccessoryType::None: break;
    }
    return CellGlyphView::Kind::None;
}

// The clear, non-opaque background lets the row's normal or selected background show through the
// text. The white highlighted colour takes effect when updateLabelsHighlight lights the label.
std::shared_ptr<UILabel> makeLabel(UIFontPtr font, UIColorPtr color) {
    auto label = std::make_shared<UILabel>();
    label->setFont(std::move(font));
    label->setTextColor(std::move(color));
    label->setHighlightedTextColor(UIColor::whiteColor());
    label->setBackgroundColor(UIColor::clearColor());
    label->setOpaque(false);
    return label;
}

}  // namespace

// The style is fixed here for the life of the cell, because it decides whether detailTextLabel_
// exists. layoutSubviews relies on this and uses the detail label without a null check in the
// three styles that create it. Views added later lie above earlier ones, so the content view goes
// in first. The 320 by 44 frame is only a starting size.
UITableViewCell::UITableViewCell(UITableViewCellStyle style, std::string reuseIdentifier)
    : UIView(CGRectMake(0, 0, 320, kDefaultHeight)), style_(style), reuseIdentifier_(std::move(reuseIdentifier)) {
    setBackgroundColor(UIColor::whiteColor());
    contentView_ = std::make_shared<UIView>(bounds());
    contentView_->setBackgroundColor(UIColor::clearColor());
    contentView_->setOpaque(false);
    addSubview(contentView_);
    // Created even when the row has no image, so callers can set one at any time; until then
    // layout gives it an empty frame.
    imageView_ = std::make_shared<UIImageView>();
    contentView_->addSubview(imageView_);
    UIColorPtr detailBlue = UIColor::colorWithRed(0.22, 0.33, 0.53);
    switch (style) {
        case UITableViewCellStyle::Default:
            textLabel_ = makeLabel(UIFont::boldSystemFontOfSize(20), UIColor::blackColor());
            break;
        case UITableViewCellStyle::Subtitle:
            textLabel_ = makeLabel(UIFont::boldSystemFontOfSize(18), UIColor::blackColor());
            detailTextLabel_ = makeLabel(UIFont::systemFontOfSize(14), UIColor::grayColor());
            break;
        case UITableViewCellStyle::Value1:
            textLabel_ = makeLabel(UIFont::boldSystemFontOfSize(17), UIColor::blackColor());
            detailTextLabel_ = makeLabel(UIFont::systemFontOfSize(17), detailBlue);
            detailTextLabel_->setTextAlignment(NSTextAlignment::Right);
            break;
        case UITableViewCellStyle::Value2:
            textLabel_ = makeLabel(UIFont::boldSystemFontOfSize(12), detailBlue);
            textLabel_->setTextAlignment(NSTextAlignment::Right);
            detailTextLabel_ = makeLabel(UIFont::boldSystemFontOfSize(15), UIColor::blackColor());
            break;
    }
    // A row's title that is a little too long shrinks (to 12 points at most) before it is cut.
    if (style == UITableViewCellStyle::Default || style == UITableViewCellStyle::Subtitle) {
        textLabel_->setAdjustsFontSizeToFitWidth(true);
        textLabel_->setMinimumFontSize(12);
    }
    contentView_->addSubview(textLabel_);
    if (detailTextLabel_) contentView_->addSubview(detailTextLabel_);
    // The glyph class is local to this file, so the header has no typed member for it. The two
    // glyphs are found again by tag, -1 for the accessory and -2 for the editing control, and cast
    // back; a failed cast gives null, and the callers then skip the glyph.
    auto accessory = std::make_shared<CellGlyphView>(CellGlyphView::Kind::None);
    accessory->setTag(-1);
    addSubview(accessory);
    auto editing = std::make_shared<CellGlyphView>(CellGlyphView::Kind::None);
    editing->setTag(-2);
    addSubview(editing);
    deleteButton_ = makeLabel(UIFont::boldSystemFontOfSize(15), UIColor::whiteColor());
    deleteButton_->setText(uiWord("delete", "Delete"));
    deleteButton_->setTextAlignment(NSTextAlignment::Center);
    // Unlike the other labels from makeLabel this one is a solid button, so the clear background
    // and non-opaque setting are overridden.
    deleteButton_->setBackgroundColor(UIColor::colorWithRed(0.85, 0.15, 0.15));
    deleteButton_->setOpaque(true);
    deleteButton_->layer()->setCornerRadius(5);
    // The label takes no touches itself; deleteConfirmationRect tells the owner of the cell where
    // a touch counts as a press.
    deleteButton_->setUserInteractionEnabled(false);
    deleteButton_->setHidden(true);
    addSubview(deleteButton_);
    separatorView_ = std::make_shared<UIView>();
    separatorView_->setBackgroundColor(UIColor::colorWithWhite(0.88));
    separatorView_->setUserInteractionEnabled(false);
    addSubview(separatorView_);
    setNeedsLayout();
}

// The first three setters are virtual, so a subclass that overrides them sees the reset too. Each
// call returns early when its state is already off. Text, image, accessories, indentation and
// editing style are kept, so whoever fills the reused cell must set them again.
void UITableViewCell::prepareForReuse() {
    SC_ASSERT_MAIN_THREAD();
    setHighlighted(false, false);
    setSelected(false, false);
    setEditing(false, false);
    setShowingDeleteConfirmation(false);
}

// Independent of editing_: the button can show on a row that is not being edited, in which case
// there is no minus to turn upright.
void UITableViewCell::setShowingDeleteConfirmation(bool showing) {
    SC_ASSERT_MAIN_THREAD();
    if (showing == showingDeleteConfirmation_) return;
    showingDeleteConfirmation_ = showing;
    setNeedsLayout();
}

CGRect UITableViewCell::deleteConfirmationRect() const {
    SC_ASSERT_MAIN_THREAD();
    if (!showingDeleteConfirmation_) return CGRectZero;
    CGRect b = bounds();
    // The width follows the measured title, rounded up so the text is not cut. A title measuring
    // 44.3 points gives 45 + 20 = 65; in a 320 point cell without inset the button then starts at
    // 320 - 10 - 65 = 245.
    double width = std::ceil(sizeWithFont(deleteButton_->text(), deleteButton_->font()).width) + 2 * kPadding;
    // At least 4 points stay free above and below: a 44 point row gives the full 30, a 34 point
    // row gives 26.
    double height = std::min(30.0, b.size.height - 8);
    return CGRectMake(CGRectGetMaxX(b) - groupedInset_ - kPadding - width,
                      b.origin.y + std::round((b.size.height - height) / 2), width, height);
}

// The type is kept even while an accessory view is set; the view takes precedence, and the type
// shows again once the view is removed.
void UITableViewCell::setAccessoryType(UITableViewCellAccessoryType type) {
    SC_ASSERT_MAIN_THREAD();
    accessoryType_ = type;
    setNeedsLayout();
}

void UITableViewCell::setAccessoryView(std::shared_ptr<UIView> view) {
    SC_ASSERT_MAIN_THREAD();
    // Setting the same view again must stop here, otherwise it would be taken out of the cell and
    // added back for nothing.
    if (view == accessoryView_) return;
    if (accessoryView_) accessoryView_->removeFromSuperview();
    accessoryView_ = std::move(view);
    if (accessoryView_) addSubview(accessoryView_);
    setNeedsLayout();
}

void UITableViewCell::setEditingAccessoryType(UITableViewCellAccessoryType type) {
    SC_ASSERT_MAIN_THREAD();
    editingAccessoryType_ = type;
    setNeedsLayout();
}

void UITableViewCell::setEditingAccessoryView(std::shared_ptr<UIView> view) {
    SC_ASSERT_MAIN_THREAD();
    if (view == editingAccessoryView_) return;
    if (editingAccessoryView_) editingAccessoryView_->removeFromSuperview();
    editingAccessoryView_ = std::move(view);
    if (editingAccessoryView_) addSubview(editingAccessoryView_);
    setNeedsLayout();
}

// Placed at once instead of waiting for layout, since layoutSubviews only resizes the backgrounds
// and never puts them into the view tree.
void UITableViewCell::setBackgroundView(std::shared_ptr<UIView> view) {
    SC_ASSERT_MAIN_THREAD();
    if (view == backgroundView_) return;
    if (backgroundView_) backgroundView_->removeFromSuperview();
    backgroundView_ = std::move(view);
    placeBackground();
}

// Passing null while the row is selected brings back the selection style's plain colour, because
// placeBackground makes a default view whenever no custom one is set.
void UITableViewCell::setSelectedBackgroundView(std::shared_ptr<UIView> view) {
    SC_ASSERT_MAIN_THREAD();
    if (view == selectedBackgroundView_) return;
    if (selectedBackgroundView_) selectedBackgroundView_->removeFromSuperview();
    selectedBackgroundView_ = std::move(view);
    placeBackground();
}

// None also suppresses a custom selected background and the highlighted label colours, not just
// the default colour.
void UITableViewCell::setSelectionStyle(UITableViewCellSelectionStyle style) {
    SC_ASSERT_MAIN_THREAD();
    selectionStyle_ = style;
    placeBackground();
}

// The background view at the back, the selected background (while it shows) above it, both filling the cell.
void UITableViewCell::placeBackground() {
    // The default selected background is thrown away and rebuilt on each call. This way it cannot
    // linger after deselection, keep the colour of a former style or lie beside a custom view set
    // in the meantime.
    if (defaultSelectedBackground_) {
        defaultSelectedBackground_->removeFromSuperview();
        defaultSelectedBackground_.reset();
    }
    // Counts the places taken at the back. With a background view, that gets 0 and the selected
    // one 1; without it the selected one gets 0. Both stay below the content view.
    size_t index = 0;
    if (backgroundView_) {
        backgroundView_->setFrame(bounds());
        insertSubviewAtIndex(backgroundView_, index++);
    }
    std::shared_ptr<UIView> selected = selectedBackgroundView_;
    if (!selected && selectionStyle_ != UITableViewCellSelectionStyle::None && showsSelection()) {
        defaultSelectedBackground_ = std::make_shared<UIView>();
        defaultSelectedBackground_->setBackgroundColor(selectionStyle_ == UITableViewCellSelectionStyle::Gray
                                                           ? UIColor::colorWithWhite(0.75)
                                                           : UIColor::colorWithRed(0.02, 0.45, 0.93));
        selected = defaultSelectedBackground_;
    }
    if (selected) {
        // A default view is created only when it will show, so the removal branch concerns custom
        // views. They leave the view tree, but the member keeps them for the next selection.
        bool shows = showsSelection() && selectionStyle_ != UITableViewCellSelectionStyle::None;
        if (shows) {
            selected->setFrame(bounds());
            insertSubviewAtIndex(selected, index);
        } else {
            selected->removeFromSuperview();
        }
    }
    updateLabelsHighlight();
}

void UITableViewCell::updateLabelsHighlight() {
    // Must match the condition under which placeBackground shows the selected background;
    // otherwise white text could end up on a white row.
    bool lit = showsSelection() && selectionStyle_ != UITableViewCellSelectionStyle::None;
    textLabel_->setHighlighted(lit);
    if (detailTextLabel_) detailTextLabel_->setHighlighted(lit);
    imageView_->setHighlighted(lit);
    if (auto glyph = std::dynamic_pointer_cast<CellGlyphView>(viewWithTag(-1))) glyph->setHighlighted(lit);
}

// Highlight and selection are separate flags that showsSelection joins with "or", so ending the
// highlight on a selected row leaves its look unchanged.
void UITableViewCell::setHighlighted(bool highlighted, bool) {
    SC_ASSERT_MAIN_THREAD();
    if (highlighted == highlighted_) return;
    highlighted_ = highlighted;
    placeBackground();
}

void UITableViewCell::setSelected(bool selected, bool) {
    SC_ASSERT_MAIN_THREAD();
    if (selected == selected_) return;
    selected_ = selected;
    placeBackground();
}

void UITableViewCell::setEditing(bool editing, bool animated) {
    SC_ASSERT_MAIN_THREAD();
    if (editing == editing_) return;
    editing_ = editing;
    // Running the layout inside the block makes the frame changes part of the animation. editing_
    // has to be set before this, as the layout reads it to decide where things go.
    if (animated) {
        UIView::animateWithDuration(0.3, [&] { layoutSubviews(); });
    }
    setNeedsLayout();
}

void UITableViewCell::setEditingStyle(UITableViewCellEditingStyle style) {
    SC_ASSERT_MAIN_THREAD();
    editingStyle_ = style;
    setNeedsLayout();
}

void UITableViewCell::setIndentationLevel(long level) {
    SC_ASSERT_MAIN_THREAD();
    // A negative level counts as 0, so the content never starts left of its normal padding.
    indentationLevel_ = std::max(0L, level);
    setNeedsLayout();
}

// A null colour keeps the current one. No layout is needed, because the line's frame depends only
// on the bounds and the grouped inset.
void UITableViewCell::setSeparator(UITableViewCellSeparatorStyle style, UIColorPtr color) {
    SC_ASSERT_MAIN_THREAD();
    separatorView_->setHidden(style == UITableViewCellSeparatorStyle::None);
    if (color) separatorView_->setBackgroundColor(std::move(color));
}

void UITableViewCell::setGroupedInset(double inset) {
    SC_ASSERT_MAIN_THREAD();
    if (inset == groupedInset_) return;
    groupedInset_ = inset;
    setNeedsLayout();
}

// Covers the full row height, with the glyph drawn in its middle. The empty rect doubles as the
// sign that there is no control, which layoutSubviews tests instead of repeating the conditions.
CGRect UITableViewCell::editingControlRect() const {
    SC_ASSERT_MAIN_THREAD();
    if (!editing_ || editingStyle_ == UITableViewCellEditingStyle::None) return CGRectZero;
    CGRect b = bounds();
    return CGRectMake(b.origin.x + groupedInset_, b.origin.y, kEditingControlWidth, b.size.height);
}

// A custom view keeps its own size and is only positioned. In a 320 by 44 cell without inset the
// right edge is 310, so a chevron starts at 290, a detail button at 281, and a 50 by 20 view at
// 260, 12 points down. The delete confirmation is not considered here; layoutSubviews handles it.
CGRect UITableViewCell::accessoryRect() const {
    SC_ASSERT_MAIN_THREAD();
    CGRect b = bounds();
    const std::shared_ptr<UIView>& view = editing_ ? editingAccessoryView_ : accessoryView_;
    UITableViewCellAccessoryType type = editing_ ? editingAccessoryType_ : accessoryType_;
    CGSize size;
    if (view) size = view->frame().size;
    else if (type != UITableViewCellAccessoryType::None) size = {type == UITableViewCellAccessoryType::DetailDisclosureButton ? 29.0 : kAccessoryWidth, b.size.height};
    else return CGRectZero;
    double right = CGRectGetMaxX(b) - groupedInset_ - kPadding;
    return CGRectMake(right - size.width, b.origin.y + std::round((b.size.height - size.height) / 2), size.width,
                      size.height);
}

// The order matters: the editing control and the accessory or delete button first cut down the
// content rect, and the image and labels then share what is left.
void UITableViewCell::layoutSubviews() {
    CGRect b = bounds();
    if (backgroundView_) backgroundView_->setFrame(b);
    if (selectedBackgroundView_) selectedBackgroundView_->setFrame(b);
    if (defaultSelectedBackground_) defaultSelectedBackground_->setFrame(b);

    CGRect content = CGRectInset(b, groupedInset_, 0);
    auto editingGlyph = std::dynamic_pointer_cast<CellGlyphView>(viewWithTag(-2));
    CGRect editRect = editingControlRect();
    if (editingGlyph) {
        // An empty rect already covers the None style, so whatever is not Delete at this point
        // must be Insert.
        editingGlyph->setKind(CGRectIsEmpty(editRect) ? CellGlyphView::Kind::None
                              : editingStyle_ != UITableViewCellEditingStyle::Delete ? CellGlyphView::Kind::Insert
                              : showingDeleteConfirmation_ ? CellGlyphView::Kind::DeleteConfirming
                                                           : CellGlyphView::Kind::Delete);
        editingGlyph->setFrame(editRect);
    }
    // Without indentation the content keeps its left edge and the control lies over it.
    if (!CGRectIsEmpty(editRect) && indentWhileEditing_) {
        content.origin.x += kEditingControlWidth;
        content.size.width -= kEditingControlWidth;
    }
    // Only one accessory shows: the editing one while editing. One view may serve as both (an accessory that
    // stays while editing): it then shows in either state.
    const bool shared = accessoryView_ && accessoryView_ == editingAccessoryView_;
    // Visibility is set afresh on every pass, which also brings back an accessory that an earlier
    // delete confirmation had hidden.
    if (accessoryView_) accessoryView_->setHidden(editing_ && !shared);
    if (editingAccessoryView_) editingAccessoryView_->setHidden(!editing_ && !shared);
    CGRect acc = accessoryRect();
    auto glyph = std::dynamic_pointer_cast<CellGlyphView>(viewWithTag(-1));
    const std::shared_ptr<UIView>& view = editing_ ? editingAccessoryView_ : accessoryView_;
    if (view) view->setFrame(acc);
    if (glyph) {
        // A custom view replaces the drawing, so the glyph is blanked and given no area.
        glyph->setKind(view ? CellGlyphView::Kind::None : glyphFor(editing_ ? editingAccessoryType_ : accessoryType_));
        glyph->setFrame(view ? CGRectZero : acc);
    }
    // The delete confirmation stands in the accessory's place.
    CGRect confirm = deleteConfirmationRect();
    deleteButton_->setHidden(CGRectIsEmpty(confirm));
    deleteButton_->setFrame(confirm);
    if (!CGRectIsEmpty(confirm)) {
        if (view) view->setHidden(true);
        if (glyph) glyph->setKind(CellGlyphView::Kind::None);
        // From here on the button counts as the accessory, so the content ends at the button's
        // left edge.
        acc = confirm;
    }
    // The width is measured from the possibly shifted origin. While editing a 320 point cell with
    // a chevron, the origin is 38 and the accessory starts at 290, leaving 252. Without an
    // accessory the width worked out above stands.
    if (!CGRectIsEmpty(acc)) content.size.width = CGRectGetMinX(acc) - content.origin.x;
    contentView_->setFrame(content);

    // Within the content view.
    double x = kPadding + double(indentationLevel_) * indentationWidth_;
    double width = content.size.width, height = content.size.height;
    // The image keeps its natural size and is centred vertically. A 30 by 30 image in a 44 point
    // row without indentation sits at 10, 7 and moves the text start to 50.
    if (auto image = imageView_->image()) {
        CGSize s = image->size();
        imageView_->setFrame(CGRectMake(x, std::round((height - s.height) / 2), s.width, s.height));
        x += s.width + kPadding;
    } else {
        imageView_->setFrame(CGRectZero);
    }
    // Clamped because deep indentation or a wide image can use up the whole content width.
    double textWidth = std::max(0.0, width - x - kPadding);
    auto lineHeight = [](const std::shared_ptr<UILabel>& l) { return l->font()->lineHeight(); };
    switch (style_) {
        case UITableViewCellStyle::Default:
            textLabel_->setFrame(CGRectMake(x, 0, textWidth, height));
            break;
        case UITableViewCellStyle::Subtitle: {
            // An empty detail text takes no height, so the title is centred alone. With line
            // heights of 22 and 18 in a 44 point row the pair starts at 2; with no detail the
            // title starts at 11.
            double h1 = lineHeight(textLabel_), h2 = detailTextLabel_->text().empty() ? 0 : lineHeight(detailTextLabel_);
            double top = std::round((height - h1 - h2) / 2);
            textLabel_->setFrame(CGRectMake(x, top, textWidth, h1));
            detailTextLabel_->setFrame(CGRectMake(x, top + h1, textWidth, h2));
            break;
        }
        case UITableViewCellStyle::Value1: {
            // The detail text is served first and the title gets the rest. Of 300 points, a detail
            // 80 wide leaves the title 210 after the gap and starts at x + 220; a detail that
            // needs all 300 leaves the title nothing.
            double detailWidth = std::min(textWidth, detailTextLabel_->sizeThatFits({0, 0}).width);
            double textW = std::max(0.0, textWidth - detailWidth - kPadding);
            textLabel_->setFrame(CGRectMake(x, 0, textW, height));
            detailTextLabel_->setFrame(CGRectMake(x + textWidth - detailWidth, 0, detailWidth, height));
            break;
        }
        case UITableViewCellStyle::Value2: {
            // A fixed first column lines up the titles of successive rows. With 300 points the
            // detail starts at x + 73 and is 227 wide; with 50 the title takes them all and the
            // detail width is clamped to 0.
            double labelWidth = std::min(67.0, textWidth);
            textLabel_->setFrame(CGRectMake(x, 0, labelWidth, height));
            detailTextLabel_->setFrame(
                CGRectMake(x + labelWidth + 6, 0, std::max(0.0, textWidth - labelWidth - 6), height));
            break;
        }
    }
    separatorView_->setFrame(CGRectMake(b.origin.x + groupedInset_, CGRectGetMaxY(b) - 1, b.size.width - 2 * groupedInset_, 1));
    // Accessory views added since the last pass would lie above these two, so they are raised
    // again each time. The delete button goes last to stay above the separator.
    bringSubviewToFront(separatorView_);
    bringSubviewToFront(deleteButton_);
}

// The cell paints nothing itself; everything visible comes from its background colour and its
// subviews.
void UITableViewCell::drawRect(const CGRect&) {}

}  // namespace platform

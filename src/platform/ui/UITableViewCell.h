#pragma once
#include <memory>
#include <string>
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIView.h"

namespace platform {

enum class UITableViewCellStyle : int { Default = 0, Value1 = 1, Value2 = 2, Subtitle = 3 };
enum class UITableViewCellAccessoryType : int {
    None = 0,
    DisclosureIndicator = 1,
    DetailDisclosureButton = 2,
    Checkmark = 3,
};
enum class UITableViewCellSelectionStyle : int { None = 0, Blue = 1, Gray = 2 };
enum class UITableViewCellEditingStyle : int { None = 0, Delete = 1, Insert = 2 };
enum class UITableViewCellSeparatorStyle : int { None = 0, SingleLine = 1, SingleLineEtched = 2 };

// One row of a table. The content view holds the image view and the labels (the detail label exists in the
// subtitle, value1 and value2 styles only) and is what subclasses add their views to; it leaves room for the
// editing control on the left while editing and for the accessory on the right. Behind it lie the background
// view, or the selected background view while highlighted or selected (the selection style's colour when there
// is none). A thin separator line lies along the bottom edge. Main thread only.
class UITableViewCell : public UIView {
public:
    explicit UITableViewCell(UITableViewCellStyle style = UITableViewCellStyle::Default,
                             std::string reuseIdentifier = {});

    UITableViewCellStyle style() const { return style_; }
    const std::string& reuseIdentifier() const { return reuseIdentifier_; }
    // Called by the table before a cell is handed out again by dequeueReusableCellWithIdentifier: forgets the
    // highlight, selection and editing state. Subclasses reset their own content here (and call the base).
    virtual void prepareForReuse();

    const std::shared_ptr<UIView>& contentView() const { return contentView_; }
    const std::shared_ptr<UILabel>& textLabel() const { return textLabel_; }
    // None in the default style.
    const std::shared_ptr<UILabel>& detailTextLabel() const { return detailTextLabel_; }
    const std::shared_ptr<UIImageView>& imageView() const { return imageView_; }

    UITableViewCellAccessoryType accessoryType() const { return accessoryType_; }
    void setAccessoryType(UITableViewCellAccessoryType type);
    // A view in place of the accessory type's drawing.
    const std::shared_ptr<UIView>& accessoryView() const { return accessoryView_; }
    void setAccessoryView(std::shared_ptr<UIView> view);
    UITableViewCellAccessoryType editingAccessoryType() const { return editingAccessoryType_; }
    void setEditingAccessoryType(UITableViewCellAccessoryType type);
    const std::shared_ptr<UIView>& editingAccessoryView() const { return editingAccessoryView_; }
    void setEditingAccessoryView(std::shared_ptr<UIView> view);
    // Where the accessory is drawn, in the cell's coordinates (zero without one).
    CGRect accessoryRect() const;

    const std::shared_ptr<UIView>& backgroundView() const { return backgroundView_; }
    void setBackgroundView(std::shared_ptr<UIView> view);
    const std::shared_ptr<UIView>& selectedBackgroundView() const { return selectedBackgroundView_; }
    void setSelectedBackgroundView(std::shared_ptr<UIView> view);
    UITableViewCellSelectionStyle selectionStyle() const { return selectionStyle_; }
    void setSelectionStyle(UITableViewCellSelectionStyle style);

    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted) { setHighlighted(highlighted, false); }
    virtual void setHighlighted(bool highlighted, bool animated);
    bool isSelected() const { return selected_; }
    void setSelected(bool selected) { setSelected(selected, false); }
    virtual void setSelected(bool selected, bool animated);

    bool isEditing() const { return editing_; }
    void setEditing(bool editing) { setEditing(editing, false); }
    virtual void setEditing(bool editing, bool animated);
    // The style of the editing control while editing (set by the table from its delegate).
    UITableViewCellEditingStyle editingStyle() const { return editingStyle_; }
    void setEditingStyle(UITableViewCellEditingStyle style);
    bool showsReorderControl() const { return showsReorderControl_; }
    void setShowsReorderControl(bool shows) { showsReorderControl_ = shows; }
    bool shouldIndentWhileEditing() const { return indentWhileEditing_; }
    void setShouldIndentWhileEditing(bool indent) { indentWhileEditing_ = indent; }
    long indentationLevel() const { return indentationLevel_; }
    void setIndentationLevel(long level);
    double indentationWidth() const { return indentationWidth_; }
    void setIndentationWidth(double width) { indentationWidth_ = width; }
    // Where the editing control is drawn (zero when not editing or the style is none).
    CGRect editingControlRect() const;
    // The delete confirmation: a red button with the title "Delete" in place of the accessory, shown by the
    // table after a swipe over the row or a touch on the editing control's minus (which then stands upright).
    // The table commits the deletion when the button is touched and hides the confirmation on any other touch.
    bool showingDeleteConfirmation() const { return showingDeleteConfirmation_; }
    void setShowingDeleteConfirmation(bool showing);
    // Where the button is, in the cell's coordinates (zero while it is not shown).
    CGRect deleteConfirmationRect() const;
    const std::shared_ptr<UILabel>& deleteConfirmationButton() const { return deleteButton_; }

    // Set by the table.
    void setSeparator(UITableViewCellSeparatorStyle style, UIColorPtr color);
    // The left and right inset of the grouped style (0 in a plain table).
    void setGroupedInset(double inset);

    static constexpr double kDefaultHeight = 44;
    static constexpr double kAccessoryWidth = 20;
    static constexpr double kEditingControlWidth = 38;

    void layoutSubviews() override;
    void drawRect(const CGRect& rect) override;

private:
    void updateLabelsHighlight();
    void placeBackground();
    bool showsSelection() const { return highlighted_ || selected_; }

    UITableViewCellStyle style_;
    std::string reuseIdentifier_;
    std::shared_ptr<UIView> contentView_;
    std::shared_ptr<UILabel> textLabel_, detailTextLabel_;
    std::shared_ptr<UIImageView> imageView_;
    std::shared_ptr<UIView> separatorView_;
    UITableViewCellAccessoryType accessoryType_ = UITableViewCellAccessoryType::None;
    UITableViewCellAccessoryType editingAccessoryType_ = UITableViewCellAccessoryType::None;
    std::shared_ptr<UIView> accessoryView_, editingAccessoryView_;
    std::shared_ptr<UIView> backgroundView_, selectedBackgroundView_, defaultSelectedBackground_;
    UITableViewCellSelectionStyle selectionStyle_ = UITableViewCellSelectionStyle::Blue;
    UITableViewCellEditingStyle editingStyle_ = UITableViewCellEditingStyle::Delete;
    bool highlighted_ = false, selected_ = false, editing_ = false;
    bool showsReorderControl_ = false, indentWhileEditing_ = true, showingDeleteConfirmation_ = false;
    std::shared_ptr<UILabel> deleteButton_;
    long indentationLevel_ = 0;
    double indentationWidth_ = 10;
    double groupedInset_ = 0;
};

}  // namespace platform

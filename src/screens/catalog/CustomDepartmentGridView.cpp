/*
 * Keeps a caption with the department's name along the bottom of the tile. Setting the record,
 * setting the aggregate and each layout pass all end in showName, which reads the department back
 * from the base class and picks the plain or the hyphenated name by the caption's current width.
 */
#include "screens/catalog/CustomDepartmentGridView.h"
#include "platform/ThreadChecker.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/UIFont.h"

CustomDepartmentGridView::CustomDepartmentGridView(const platform::CGRect& frame) : DepartmentGridView(frame) {
    auto bounds = this->bounds();
    // In a tile 150 points high the caption starts at y = 120; the flexible top margin keeps it at
    // the bottom when the tile is resized.
    label_ = std::make_shared<platform::UILabel>(
        platform::CGRectMake(0, bounds.size.height - kCaptionHeight, bounds.size.width, kCaptionHeight));
    label_->setAutoresizingMask(platform::UIViewAutoresizingFlexibleWidth | platform::UIViewAutoresizingFlexibleTopMargin);
    label_->setBackgroundColor(platform::UIColor::whiteColor());
    label_->setTextAlignment(platform::NSTextAlignment::Center);
    label_->setNumberOfLines(0);
    label_->setFont(platform::UIFont::boldSystemFontOfSize(11));
    label_->setTextColor(platform::UIColor::colorWithRed(0, 159.0 / 255, 180.0 / 255, 1));
    addSubview(label_);
}

void CustomDepartmentGridView::setDepartment(const RecordPtr<RDepartment>& record) {
    DepartmentGridView::setDepartment(record);
    // Off the main thread the label is left untouched; the next layout pass or setAggregateObject
    // fills it in.
    if (platform::threadcheck::isMainThread()) showName();
}

void CustomDepartmentGridView::setAggregateObject(const std::shared_ptr<AggregateObject>& object) {
    DepartmentGridView::setAggregateObject(object);
    showName();
}

void CustomDepartmentGridView::layoutSubviews() {
    DepartmentGridView::layoutSubviews();
    showName();  // the caption's width decides how the name breaks
}

void CustomDepartmentGridView::showName() {
    auto record = department();
    if (!record) {
        label_->setText({});
        return;
    }
    // A name wider than the caption breaks where its soft hyphens allow ("Elektro-" / "werkzeuge"), never inside a
    // word; one that fits on a line shows whole.
    std::string name = record->name();
    // Before the caption has a width there is nothing to compare, so the plain name is used.
    // Later, a name measuring 130 points in a caption of 100 takes the hyphenated form.
    const double width = label_->bounds().size.width;
    if (width > 0 && platform::TextMeasurer::current()->lineWidth(name, *label_->font()) > width)
        name = record->nameHyphenated();
    label_->setText(std::move(name));
}

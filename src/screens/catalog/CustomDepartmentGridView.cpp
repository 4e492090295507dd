#include "screens/catalog/CustomDepartmentGridView.h"
#include "platform/ThreadChecker.h"
#include "platform/ui/UIFont.h"

CustomDepartmentGridView::CustomDepartmentGridView(const platform::CGRect& frame) : DepartmentGridView(frame) {
    auto bounds = this->bounds();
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
    if (platform::threadcheck::isMainThread()) showName();
}

void CustomDepartmentGridView::setAggregateObject(const std::shared_ptr<AggregateObject>& object) {
    DepartmentGridView::setAggregateObject(object);
    showName();
}

void CustomDepartmentGridView::showName() {
    auto record = department();
    label_->setText(record ? record->name() : std::string());
}

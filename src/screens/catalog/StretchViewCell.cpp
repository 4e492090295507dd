/*
 * Builds a panel from a picture and a centred title label, then fills it from a department.
 * Setting a department subscribes the panel and sends a record that is already there through
 * updatedDepartment, the same path a later notification takes. That path sets the title and, when
 * the department allows it, chooses a bundle image or a PDF. A PDF is drawn for the picture view's
 * current size, so both updates and layout passes call drawPdfPicture, which remembers the last
 * size to avoid drawing twice.
 */
#include "screens/catalog/StretchViewCell.h"
#include <cmath>
#include "model/AggregateDepartment.h"
#include "model/RDepartment.h"
#include "platform/ThreadChecker.h"
#include "platform/ui/CALayer.h"
#include "platform/ui/UIFont.h"
#include "shell/AppDelegate.h"
#include "toolkit/ZDRColorAdditions.h"
#include "toolkit/ZDRImageAdditions.h"

using platform::CGRect;

StretchViewCell::StretchViewCell(const CGRect& frame) : UIControl(frame) {
    setClipsToBounds(true);
    setAutoresizesSubviews(true);
    backgroundImageView_ = std::make_shared<platform::UIImageView>(bounds());
    backgroundImageView_->setAutoresizingMask(platform::UIViewAutoresizingFlexibleWidth | platform::UIViewAutoresizingFlexibleHeight);
    backgroundImageView_->setContentMode(platform::UIViewContentMode::Center);
    addSubview(backgroundImageView_);
    titleLabel_ = std::make_shared<platform::UILabel>(platform::CGRectZero);
    titleLabel_->setFont(platform::UIFont::boldSystemFontOfSize(18));
    titleLabel_->setTextColor(platform::UIColor::whiteColor());
    titleLabel_->setBackgroundColor(UIColorFromHexString("F40"));
    titleLabel_->setOpaque(false);
    titleLabel_->layer()->setCornerRadius(5);
    titleLabel_->setTextAlignment(platform::NSTextAlignment::Center);
    // Four flexible margins keep the label's size and share out the change around it, so it stays
    // centred when the panel is resized and setTitle need not run again.
    titleLabel_->setAutoresizingMask(platform::UIViewAutoresizingFlexibleLeftMargin | platform::UIViewAutoresizingFlexibleRightMargin |
                                     platform::UIViewAutoresizingFlexibleTopMargin | platform::UIViewAutoresizingFlexibleBottomMargin);
    addSubview(titleLabel_);
}

void StretchViewCell::setTitle(const std::string& title) {
    if (title == title_) return;
    title_ = title;
    titleLabel_->setText(title_);
    titleLabel_->sizeToFit();
    auto size = titleLabel_->frame().size;
    auto b = bounds();
    // The frame is made whole before it grows: a 50 x 22 text in a 100 x 40 panel gives (25, 9,
    // 50, 22), then (23, 7, 54, 26).
    CGRect frame = platform::CGRectIntegral(platform::CGRectMake(b.size.width / 2 - size.width / 2,
                                                                 b.size.height / 2 - size.height / 2, size.width, size.height));
    titleLabel_->setFrame(platform::CGRectInset(frame, -2, -2));
}

// ---- DepartmentStretchViewCell

void DepartmentStretchViewCell::setDepartment(const std::shared_ptr<AggregateDepartment>& department) {
    if (department == department_) return;
    // The old subscription ends before the department is replaced, so the panel listens to one
    // department at most, and to none after null.
    listening_.reset();
    department_ = department;
    if (!department_) return;
    subscribe();
    if (auto record = department_->department()) updatedDepartment(record, *department_);
}

void DepartmentStretchViewCell::subscribe() {
    // shared_from_this needs a panel already owned by a shared_ptr, so a department cannot be set
    // from a constructor.
    auto self = std::dynamic_pointer_cast<DepartmentStretchViewCell>(shared_from_this());
    listening_ = department_->addDepartmentListener(std::static_pointer_cast<DepartmentListener>(self));
}

void DepartmentStretchViewCell::updatedDepartment(const RecordPtr<RDepartment>& record, AggregateObject& aggregate) {
    SC_ASSERT_MAIN_THREAD();
    // The sender is compared by address, which drops news from a department the panel no longer
    // shows.
    if (&aggregate != department_.get() || !record) return;
    setTitle(record->name());
    if (!department_->shouldOverrideImage()) return;
    auto app = AppDelegate::shared();
    auto icons = app ? app->departmentIconOverride() : nullptr;
    std::string path = icons ? icons->iconPathForDepartmentName(record->name()) : std::string();
    if (path.empty()) return;
    if (path.find(".pdf") != std::string::npos) {
        pdfPath_ = path;
        // Forgetting the drawn size forces a drawing of the new PDF even when the panel has kept
        // its size.
        pdfSize_ = {0, 0};
        return drawPdfPicture();
    }
    // Without this, the next change of size would draw the earlier PDF over the bundle image.
    pdfPath_.clear();
    if (auto picture = platform::UIImage::imageNamed(path)) backgroundImageView()->setImage(picture);
}

void DepartmentStretchViewCell::drawPdfPicture() {
    auto size = backgroundImageView()->bounds().size;
    // A picture drawn at 10 x 10 is drawn again once the view measures 320 x 80, but further
    // layouts at 320 x 80 return here.
    if (pdfPath_.empty() || size.width <= 0 || size.height <= 0 || size == pdfSize_) return;
    pdfSize_ = size;
    if (auto picture = ZDRAdditions::imageForPDF(pdfPath_, size)) backgroundImageView()->setImage(picture);
}

void DepartmentStretchViewCell::layoutSubviews() {
    StretchViewCell::layoutSubviews();
    drawPdfPicture();
}

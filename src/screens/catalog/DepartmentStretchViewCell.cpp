#include "screens/catalog/DepartmentStretchViewCell.h"
#include "model/AggregateDepartment.h"
#include "model/RDepartment.h"
#include "platform/ThreadChecker.h"
#include "shell/DelegateScreenServices.h"
#include "toolkit/ZDRImageAdditions.h"
#include "toolkit/services/ScreenPartServices.h"

void DepartmentStretchViewCell::setDepartment(const std::shared_ptr<AggregateDepartment>& department) {
    if (department == department_) return;
    listening_.reset();
    department_ = department;
    if (!department_) return;
    subscribe();
    if (auto record = department_->department()) updatedDepartment(record, *department_);
}

void DepartmentStretchViewCell::subscribe() {
    auto self = std::dynamic_pointer_cast<DepartmentStretchViewCell>(shared_from_this());
    listening_ = department_->addDepartmentListener(std::static_pointer_cast<DepartmentListener>(self));
}

void DepartmentStretchViewCell::updatedDepartment(const RecordPtr<RDepartment>& record, AggregateObject& aggregate) {
    SC_ASSERT_MAIN_THREAD();
    if (&aggregate != department_.get() || !record) return;
    setTitle(record->name());
    if (!department_->shouldOverrideImage()) return;
    auto parts = parts_.lock();
    auto icons = parts ? parts->departmentIconOverride() : nullptr;
    std::string path = icons ? icons->iconPathForDepartmentName(record->name()) : std::string();
    if (path.empty()) return;
    if (path.find(".pdf") != std::string::npos) {
        pdfPath_ = path;
        pdfSize_ = {0, 0};
        return drawPdfPicture();
    }
    pdfPath_.clear();
    if (auto picture = platform::UIImage::imageNamed(path)) backgroundImageView()->setImage(picture);
}

void DepartmentStretchViewCell::drawPdfPicture() {
    auto size = backgroundImageView()->bounds().size;
    if (pdfPath_.empty() || size.width <= 0 || size.height <= 0 || size == pdfSize_) return;
    pdfSize_ = size;
    if (auto picture = ZDRAdditions::imageForPDF(pdfPath_, size)) backgroundImageView()->setImage(picture);
}

void DepartmentStretchViewCell::layoutSubviews() {
    StretchViewCell::layoutSubviews();
    drawPdfPicture();
}

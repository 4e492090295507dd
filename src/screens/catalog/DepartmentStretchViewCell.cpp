/*
 * Fills one panel with its department's name and picture. A record, delivered by the listener or
 * read at once in setDepartment, sets the title and picks one of three sources: an override PDF,
 * an override bundle image, or the department's own icon. ownIcon_ and pdfPath_ remember that
 * choice, so later icon arrivals and layout passes redraw the right one. Listener calls and
 * drawing belong to the main thread.
 */
#include "screens/catalog/DepartmentStretchViewCell.h"
#include "model/AggregateDepartment.h"
#include "model/RDepartment.h"
#include "model/RImage.h"
#include <algorithm>
#include "platform/ThreadChecker.h"
#include "shell/DelegateScreenServices.h"
#include "toolkit/ZDRImageAdditions.h"
#include "toolkit/services/ScreenPartServices.h"

void DepartmentStretchViewCell::setDepartment(const std::shared_ptr<AggregateDepartment>& department) {
    if (department == department_) return;
    listening_.reset();
    iconListening_.reset();
    iconSlot_.clear();
    ownIcon_ = false;
    department_ = department;
    if (!department_) return;
    // Joins the listeners before looking for the record, so one that arrives later still reaches
    // updatedDepartment.
    subscribe();
    if (auto record = department_->department()) updatedDepartment(record, *department_);
}

void DepartmentStretchViewCell::subscribe() {
    // shared_from_this needs a cell already owned by a shared_ptr, so a department can't be set
    // from a constructor.
    auto self = std::dynamic_pointer_cast<DepartmentStretchViewCell>(shared_from_this());
    listening_ = department_->addDepartmentListener(std::static_pointer_cast<DepartmentListener>(self));
    iconListening_ = department_->addIconListener(std::static_pointer_cast<IconListener>(self));
}

void DepartmentStretchViewCell::updatedDepartment(const RecordPtr<RDepartment>& record, AggregateObject& aggregate) {
    SC_ASSERT_MAIN_THREAD();
    if (&aggregate != department_.get() || !record) return;
    setTitle(record->name());
    std::string path;
    if (department_->shouldOverrideImage()) {
        auto parts = parts_.lock();
        auto icons = parts ? parts->departmentIconOverride() : nullptr;
        path = icons ? icons->iconPathForDepartmentName(record->name()) : std::string();
    }
    if (path.empty()) return showOwnIcon();
    ownIcon_ = false;
    if (path.find(".pdf") != std::string::npos) {
        pdfPath_ = path;
        // The zero size makes drawPdfPicture draw even if the last PDF had the same size.
        pdfSize_ = {0, 0};
        return drawPdfPicture();
    }
    pdfPath_.clear();
    // A path that names no loadable image falls back to the department's icon.
    if (auto picture = platform::UIImage::imageNamed(path)) backgroundImageView()->setImage(picture);
    else showOwnIcon();
}

void DepartmentStretchViewCell::updatedIcon(const RecordPtr<RImage>&, AggregateObject& aggregate) {
    SC_ASSERT_MAIN_THREAD();
    // An icon arriving while an override picture is chosen must not replace it.
    if (&aggregate != department_.get() || !ownIcon_) return;
    showOwnIcon();
}

void DepartmentStretchViewCell::showOwnIcon() {
    SC_ASSERT_MAIN_THREAD();
    if (!department_) return;
    ownIcon_ = true;
    pdfPath_.clear();
    auto image = backgroundImageView();
    auto size = image->bounds().size;
    if (size.width <= 0 || size.height <= 0) return;  // laid out later: layoutSubviews asks again
    // Asking for the icon starts its load; its listener call brings it here again.
    auto icon = department_->icon();
    if (!icon) return;
    // A small icon blown up over the whole panel is a blur: it stands in the middle at most 60 % of the panel.
    double side = std::min(240.0, 0.6 * std::min(size.width, size.height));
    std::weak_ptr<DepartmentStretchViewCell> weak =
        std::static_pointer_cast<DepartmentStretchViewCell>(shared_from_this());
    // A 300 x 200 panel asks for a side of 120; a 500 x 600 one would give 300 and is capped at
    // 240. The callback holds the cell weakly, so a pending picture doesn't keep it alive.
    auto picture = iconSlot_.picture(icon, platform::CGSizeMake(side, side), [weak] {
        if (auto self = weak.lock()) self->showOwnIcon();
    });
    if (!picture) return;
    image->setContentMode(platform::UIViewContentMode::Center);
    image->setImage(picture);
}

void DepartmentStretchViewCell::drawPdfPicture() {
    auto size = backgroundImageView()->bounds().size;
    // An unchanged size skips the drawing, so repeated layout passes cost nothing.
    if (pdfPath_.empty() || size.width <= 0 || size.height <= 0 || size == pdfSize_) return;
    pdfSize_ = size;
    if (auto picture = ZDRAdditions::imageForPDF(pdfPath_, size)) backgroundImageView()->setImage(picture);
}

void DepartmentStretchViewCell::layoutSubviews() {
    StretchViewCell::layoutSubviews();
    drawPdfPicture();
    if (ownIcon_) showOwnIcon();
}

#include "screens/catalog/ImageCell.h"
#include <algorithm>
#include "model/AggregateImage.h"
#include "model/RImage.h"
#include "platform/MainLoop.h"
#include "platform/RunLoop.h"
#include "platform/ThreadChecker.h"
#include "screens/common/ArticleDetailLook.h"

using namespace platform;

ImageCell::ImageCell(UITableViewCellStyle style, const std::string& reuseIdentifier) : CellView(style, reuseIdentifier) {
    picture_ = std::make_shared<UIImageView>();
    picture_->setBackgroundColor(UIColor::clearColor());
    picture_->setContentMode(UIViewContentMode::Center);
    contentView()->addSubview(picture_);
}

namespace {

// What the cell shows of its record: nothing until the record is in; the bundle's "no image" picture, as the
// article rows show it, when its bytes do not decode (a damaged file), so the row never stands empty.
UIImagePtr shownPicture(const RecordPtr<RImage>& record) {
    if (!record) return nullptr;
    auto image = record->image();
    return image ? image : UIImage::imageNamed("no_image.png");
}

}  // namespace

// The aggregate holds its listeners weakly: a view that has gone is not called.
ImageCell::~ImageCell() = default;

void ImageCell::subscribe() {
    if (aggregate_) imageListening_ = aggregate_->addImageListener(std::dynamic_pointer_cast<ImageListener>(shared_from_this()));
}

void ImageCell::unsubscribe() {
    imageListening_.reset();
}

CGSize ImageCell::imageSize() const {
    SC_ASSERT_MAIN_THREAD();
    CGRect content = contentView()->bounds();
    return CGSizeMake(detaillook::numberOr(detaillook::kCatalog, "cellImageWidth", float(content.size.width - 10)),
                      detaillook::numberOr(detaillook::kCatalog, "cellImageHeight", float(content.size.height - 10)));
}

void ImageCell::setCell(RCellPtr cell) {
    SC_ASSERT_MAIN_THREAD();
    CellView::setCell(std::move(cell));
    if (!needsCellLayout()) return;
    unsubscribe();
    aggregate_.reset();
    picture_->setImage(nullptr);
    auto image = std::dynamic_pointer_cast<const RImageCell>(this->cell());
    if (!image) return;
    CGSize size = imageSize();
    aggregate_ = AggregateImage::make(image->imageId(), float(std::max(1.0, size.width)), float(std::max(1.0, size.height)));
    subscribe();
    picture_->setImage(shownPicture(aggregate_->image()));
}

void ImageCell::updatedImage(const RecordPtr<RImage>&, AggregateObject& aggregate) {
    if (&aggregate != aggregate_.get()) return;  // an earlier cell's image
    std::weak_ptr<Object> weak = weak_from_this();
    MainLoop::post(weak, [](Object& target) { static_cast<ImageCell&>(target).updateImage(); });
}

void ImageCell::updateImage() {
    SC_ASSERT_MAIN_THREAD();
    auto image = shownPicture(aggregate_ ? aggregate_->image() : nullptr);
    picture_->setImage(image);
    double needed = (image ? image->size().height : 0) + 10;
    auto delegate = cellViewDelegate();
    if (delegate && cell() && needed > delegate->heightForCell(*cell())) delegate->updateHeightForCell(needed, *cell());
    else setNeedsLayout();
}

void ImageCell::layoutCellForWidth(double) {
    // The tablet's lists ask the view for its height: the picture's and 10, a standard row until it is there.
    auto image = picture_->image();
    heightForCurrentLayout_ = image ? std::max(44.0, image->size().height + 10) : 44;
    CGRect content = contentView()->bounds();
    CGSize size = imageSize();
    picture_->setFrame(CGRectIntegral(CGRectMake((content.size.width - size.width) / 2,
                                                 (content.size.height - size.height) / 2, size.width, size.height)));
}

double ImageCell::cellHeight(const RCell&, const UITableView& table) { return table.rowHeight(); }

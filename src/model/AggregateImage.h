#pragma once
#include <cstdint>
#include <memory>
#include "model/AggregateObject.h"

// The aggregate of one catalogue image in a given size, for the image views and galleries that show images by
// id. Its key is the image id with the size arguments (pixels for the screen's scale), so two sizes of one
// image are two aggregates with loads of their own.
//
// Key-value reading: "image" is the image record once it arrived (reading it on the main thread starts the
// load as image() does). It is an image holder itself: a configured image element whose key path leads to it
// shows the image once it has arrived.
//
// Made by make(); main thread only (results are handed to the main run loop before they are kept).
class AggregateImage : public AggregateObject, public ImageReceiver, public config::ConfiguredImageHolder {
public:
    // Width and height in points.
    static std::shared_ptr<AggregateImage> make(uint32_t imageId, float width, float height);

    // The image; the first call starts its load.
    RecordPtr<RImage> image();
    int32_t imageStatus() const;
    int32_t status() const override { return imageStatus(); }
    bool isObjectNull() const override;
    const ZDRIdentArgs& imageArgs() const { return args_; }
    // The picture of the image held; none before it arrived (asks for nothing).
    platform::UIImagePtr configuredImage() const override;
    std::string viewClassName() const override { return "Image"; }

    void setImage(const RecordPtr<RImage>& image, uint32_t id, bool hasFollowUp) override;
    void loadImageError(const platform::ErrorPtr& error, uint32_t id) override;

    AggregateImage(ZDRIdentPtr ident, ZDRIdentArgs args);  // use make()

protected:
    std::shared_ptr<const ModelRecord> heldRecord(uint32_t resourceId) const override;
    std::shared_ptr<const ModelRecord> readImage() const override;

private:
    void reset() override;

    // Made by this aggregate, not entered in the slot map.
    std::shared_ptr<AggregateSlot> imageSlot_;
    ZDRIdentArgs args_;
};

#pragma once
#include <memory>
#include <optional>
#include <string>
#include "model/AggregateDepartment.h"
#include "model/AggregateObject.h"
#include "model/RImage.h"
#include "model/RTeaser.h"

// The aggregate of one teaser of a department: the teaser record and its image (an icon, resource 18, at the
// size asked for). Its key comes from RTeaserFactory::identForTeaser, so no catalogue record shares it. It
// stands first among its department's children (installTeaserAggregates), where the teaser grid shows it.
//
// The image is asked for again only with other size arguments (or with none: then at the aggregate's size);
// until an answer comes the image is an empty record. Key-value reading adds "name" and "teaser"; "image"
// and "icon" are the image record (reading them on the main thread asks for the tile's image as image()
// does). Made by make(); main thread only (answers are handed to the main run loop before they are kept and
// told to the icon listeners).
class AggregateTeaser : public AggregateObject, public IconReceiver, public config::ConfiguredImageHolder {
public:
    // The size of the teaser tile's image, in points.
    static constexpr float kImageWidth = 135.0f;
    static constexpr float kImageHeight = 80.0f;

    static std::shared_ptr<AggregateTeaser> make(RTeaserPtr teaser);
    // The aggregate that stands for the teaser: a department teaser's leads to its department.
    static std::shared_ptr<AggregateTeaser> aggregateTeaser(const RTeaserPtr& teaser);

    const RTeaserPtr& teaser() const { return teaser_; }
    void setTeaser(RTeaserPtr teaser) { teaser_ = std::move(teaser); }
    // The image held; asks for it with these arguments unless they were the last asked for. None: the
    // aggregate's own size, asked for on every call.
    RecordPtr<RImage> iconWithArgs(const std::optional<ZDRIdentArgs>& args);
    // The image at the tile's size (135 x 80 points).
    RecordPtr<RImage> image();
    void setImage(RecordPtr<RImage> image) { image_ = std::move(image); }

    // 2 when the teaser names an image, else 1.
    int32_t status() const override;
    // True while the image holds no picture (asking goes through image(), so it starts the tile's load).
    bool isObjectNull() const override;
    std::string viewClassName() const override { return "Teaser"; }
    platform::Value valueForKey(std::string_view key) const override;
    // An image holder: the picture of the image held (none while it holds none; asks for nothing).
    platform::UIImagePtr configuredImage() const override { return image_ ? image_->image() : nullptr; }

    void setIcon(const RecordPtr<RImage>& icon, uint32_t id, bool hasFollowUp) override;
    void loadIconError(const platform::ErrorPtr& error, uint32_t id) override;

    explicit AggregateTeaser(RTeaserPtr teaser);  // use make()

protected:
    std::shared_ptr<const ModelRecord> heldRecord(uint32_t resourceId) const override;
    std::shared_ptr<const ModelRecord> readIcon() const override;
    std::shared_ptr<const ModelRecord> readImage() const override { return readIcon(); }

private:
    RTeaserPtr teaser_;
    RecordPtr<RImage> image_;
    std::optional<ZDRIdentArgs> iconArgs_;
};

// A teaser that leads to a department: it carries that department's aggregate, which loads on demand.
class AggregateDepartmentTeaser : public AggregateTeaser {
public:
    static std::shared_ptr<AggregateDepartmentTeaser> make(std::shared_ptr<const RDepartmentTeaser> teaser);

    const std::shared_ptr<AggregateDepartment>& aggregateDepartment() const { return aggregateDepartment_; }
    void setAggregateDepartment(std::shared_ptr<AggregateDepartment> department) { aggregateDepartment_ = std::move(department); }
    std::string viewClassName() const override { return "DepartmentTeaser"; }

    explicit AggregateDepartmentTeaser(std::shared_ptr<const RDepartmentTeaser> teaser);  // use make()

private:
    std::shared_ptr<AggregateDepartment> aggregateDepartment_;
};

// A department shown as a configurator tile: a department aggregate with the same key (and no record at
// hand) whose name is its department's.
class AggregateConfigurator : public AggregateDepartment {
public:
    static std::shared_ptr<AggregateConfigurator> make(const AggregateDepartment& department);

    // The department's name; none while it is not loaded.
    std::optional<std::string> name();
    std::string viewClassName() const override { return "Configurator"; }

    explicit AggregateConfigurator(ZDRIdentPtr ident) : AggregateDepartment(std::move(ident)) {}  // use make()
};

// The image that stands for a web address: the bytes of the bundle image "info_image.png", read when the
// record is made (an empty record, with no picture, when the bundle has none).
class RURLImage : public RImage {
public:
    static constexpr const char* kImageName = "info_image";
    RURLImage();
};

// Installs the department's teaser hook: a department's children begin with the aggregates of its teasers
// (decoded from the bytes the department record keeps). A broken teaser list gives no teasers and a log line.
void installTeaserAggregates();

#pragma once
#include <memory>
#include <string>
#include "model/AggregateListeners.h"
#include "platform/Subscription.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UITableViewCell.h"

class AggregateImage;

// A table row that shows an attribute's picture, taken from an image aggregate, in the row's image view with
// some of its corners rounded (radius 10, no border): the corners the row's place in its group asks for, so that
// a picture at the top of a grouped section follows the section's rounded edge. The row listens to its
// aggregate while it holds it and shows each picture that arrives (a load error leaves what is shown); going
// away ends the listening.
//
// Not used by the application's own screens; a screen that lists attributes may show them with it. Lives in its
// table's reuse pool; main thread only (the aggregate tells its listeners there).
class AttributeCell : public platform::UITableViewCell, public ImageListener {
public:
    // The corner mask: which corners of the picture are rounded.
    enum Corner : unsigned {
        kTopLeft = 1u << 0,
        kTopRight = 1u << 1,
        kBottomLeft = 1u << 2,
        kBottomRight = 1u << 3,
        kAllCorners = ~0u,
    };
    static constexpr double kCornerRadius = 10;

    AttributeCell(platform::UITableViewCellStyle style = platform::UITableViewCellStyle::Default,
                  const std::string& reuseIdentifier = "");

    const std::shared_ptr<AggregateImage>& aggImage() const { return aggImage_; }
    // Listens to the new aggregate instead of the old one and shows the picture it already holds, if any (asks
    // for no load: the caller starts that).
    void setAggImage(std::shared_ptr<AggregateImage> aggregate);
    // Taken by the next picture shown.
    unsigned corners() const { return corners_; }
    void setCorners(unsigned corners) { corners_ = corners; }

    // Shows the aggregate's picture with the corners rounded when it is another picture than the one shown, and
    // lays the row out again.
    void updatedImage(const RecordPtr<RImage>& image, AggregateObject& aggregate) override;

    // A copy of the image, transparent outside the rounded corners of the mask; the same size and scale.
    static platform::UIImagePtr roundedImage(const platform::UIImagePtr& image, double radius, unsigned corners);

    std::string className() const override { return "AttributeCell"; }

private:
    void showPicture(const platform::UIImagePtr& picture);

    std::shared_ptr<AggregateImage> aggImage_;
    platform::Subscription imageListening_;  // to aggImage_, while there is one
    unsigned corners_ = 0;
    platform::UIImagePtr shownPicture_;  // the aggregate's picture behind the rounded one shown
};

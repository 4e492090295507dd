#pragma once
#include <memory>
#include <string>
#include "model/AggregateListeners.h"
#include "platform/Subscription.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UITableView.h"
#include "screens/catalog/CellView.h"

class AggregateImage;

// The view of an image cell: the cell's image, centred at the configured size ("cellImageWidth",
// "cellImageHeight"; else the content less 10 points), loaded through an image aggregate. When the picture needs
// a taller row than the screen has stored, the view asks its delegate (the screen) for it. A picture whose bytes
// do not decode shows the bundle's "no_image.png", as the article rows do. Only the latest aggregate counts. Main
// thread only.
class ImageCell : public CellView, public ImageListener {
public:
    ImageCell(platform::UITableViewCellStyle style = platform::UITableViewCellStyle::Default,
              const std::string& reuseIdentifier = "");
    ~ImageCell() override;

    void setCell(RCellPtr cell) override;
    void layoutCellForWidth(double width) override;
    platform::CGSize imageSize() const;
    // Shows the aggregate's picture and asks for the row it needs.
    void updateImage();
    // The table's row height: the screen keeps the real one.
    static double cellHeight(const RCell& cell, const platform::UITableView& table);

    void updatedImage(const RecordPtr<RImage>& image, AggregateObject& aggregate) override;

    const std::shared_ptr<AggregateImage>& aggregateImage() const { return aggregate_; }
    const std::shared_ptr<platform::UIImageView>& pictureView() const { return picture_; }
    std::string className() const override { return "ImageCell"; }

private:
    platform::Subscription imageListening_;  // to the image, while there is one
    // The one place the view registers with its aggregate.
    void subscribe();
    void unsubscribe();

    std::shared_ptr<AggregateImage> aggregate_;
    std::shared_ptr<platform::UIImageView> picture_;
};

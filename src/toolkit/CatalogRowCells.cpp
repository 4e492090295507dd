#include "toolkit/CatalogRowCells.h"
#include "toolkit/CatalogPlaceholderCell.h"
#include "config/ZDRShopConfig.h"
#include "platform/ui/UIImageView.h"
#include "toolkit/ListShopConfig.h"
#include "toolkit/ZDRAccessoryView.h"
#include "toolkit/ZDRTableViewAdditions.h"

namespace catalogrows {

std::shared_ptr<platform::UITableViewCell> placeholderCell(const std::string& className, const DatasourceElementPtr& element) {
    return CatalogPlaceholderCell::make(className, element);
}

void applyDepartmentAccessory(platform::UITableViewCell& cell) {
    auto config = ListShopConfig::get();
    bool hasImage = false;
    std::string imageName = config ? config->getString(config::kScopeShop, "accessoryImage", &hasImage) : std::string();
    // A missing configuration and an empty image name both count as no image, and the arrow colour
    // is tried next.
    if (hasImage && !imageName.empty()) {
        cell.setAccessoryView(std::make_shared<platform::UIImageView>(platform::UIImage::imageNamed(imageName)));
        return;
    }
    bool hasArrow = false;
    auto arrow = ListShopConfig::getColor(config::kScopeShop, "accessoryArrowColor", &hasArrow);
    if (hasArrow && arrow) {
        auto view = ZDRAccessoryView::accessoryWithColor(platform::UIColor::clearColor(), platform::UIColor::clearColor(), arrow);
        // The type is copied at this moment; changing it on the cell afterwards does not reach the
        // view.
        view->setAccessoryType(int(cell.accessoryType()));
        cell.setAccessoryView(view);
        return;
    }
    ZDRAdditions::setAccessoryTypeZDR(cell, platform::UITableViewCellAccessoryType::DisclosureIndicator);
}

}  // namespace catalogrows

#include "toolkit/CatalogRowCells.h"
#include "config/ZDRShopConfig.h"
#include "foundation/ZDRFormat.h"
#include "foundation/ZDRLocalization.h"
#include "platform/ui/UIImageView.h"
#include "toolkit/ListShopConfig.h"
#include "toolkit/ZDRAccessoryView.h"
#include "toolkit/ZDRTableViewAdditions.h"

namespace catalogrows {

std::shared_ptr<platform::UITableViewCell> placeholderCell(const std::string& className, const DatasourceElementPtr& element) {
    auto cell = std::make_shared<platform::UITableViewCell>(platform::UITableViewCellStyle::Subtitle, "");
    std::string format = ZDRLocalization::sharedLocalization().localizedStringForKey("expected_other_class");
    std::string missing = formatWithObjects(format, {className});
    std::string name;
    if (element) {
        try {
            auto value = element->valueForKey("name");
            if (value.type() == platform::Value::Type::String) name = value.string();
        } catch (const std::exception& e) {
            if (!platform::Object::isUnknownKey(e)) throw;
        }
    }
    if (name.empty()) {
        cell->textLabel()->setText(missing);
        return cell;
    }
    cell->textLabel()->setText(name);
    cell->detailTextLabel()->setText(missing);
    return cell;
}

void applyDepartmentAccessory(platform::UITableViewCell& cell) {
    auto config = ListShopConfig::get();
    bool hasImage = false;
    std::string imageName = config ? config->getString(config::kScopeShop, "accessoryImage", &hasImage) : std::string();
    if (hasImage && !imageName.empty()) {
        cell.setAccessoryView(std::make_shared<platform::UIImageView>(platform::UIImage::imageNamed(imageName)));
        return;
    }
    bool hasArrow = false;
    auto arrow = ListShopConfig::getColor(config::kScopeShop, "accessoryArrowColor", &hasArrow);
    if (hasArrow && arrow) {
        auto view = ZDRAccessoryView::accessoryWithColor(platform::UIColor::clearColor(), platform::UIColor::clearColor(), arrow);
        view->setAccessoryType(int(cell.accessoryType()));
        cell.setAccessoryView(view);
        return;
    }
    ZDRAdditions::setAccessoryTypeZDR(cell, platform::UITableViewCellAccessoryType::DisclosureIndicator);
}

}  // namespace catalogrows

#pragma once
#include <memory>
#include "model/RSupplier.h"
#include "platform/ui/UITableViewCell.h"

namespace platform {
class UILabel;
}

// One supplier of the suppliers list: its name on one line, 5 points from the left, centred vertically, in the
// catalogue's bold font and the article detail's colours (absent keys: the system font, white and black).
// Supplier rows show no disclosure indicator; setDisclosureIndicatorVisible offers one all the same. Owned by
// its table; main thread only.
class SupplierCell : public platform::UITableViewCell {
public:
    SupplierCell(platform::UITableViewCellStyle style, const std::string& reuseIdentifier);
    const std::shared_ptr<const RSupplier>& supplier() const { return supplier_; }
    // Setting the same supplier again changes nothing.
    void setSupplier(std::shared_ptr<const RSupplier> supplier);
    void setDisclosureIndicatorVisible(bool visible);
    const std::shared_ptr<platform::UILabel>& nameLabel() const { return label_; }
    void layoutSubviews() override;

private:
    std::shared_ptr<const RSupplier> supplier_;
    std::shared_ptr<platform::UILabel> label_;
    std::shared_ptr<platform::UIView> disclosure_;
};

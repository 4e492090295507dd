#pragma once
#include <memory>
#include <string>
#include <utility>
#include "screens/catalog/CustomArticleDetailViewCell.h"

// The customer's tablet top cell: drawn and laid out as the customer's phone cell (70-point picture, no action
// button); only its basket button is bound to the article before its mode is set. Main thread only.
class CustomArticleDetailViewCellIPad : public CustomArticleDetailViewCell {
public:
    explicit CustomArticleDetailViewCellIPad(platform::UITableViewCellStyle style = platform::UITableViewCellStyle::Default,
                                             std::string reuseIdentifier = {})
        : CustomArticleDetailViewCell(style, std::move(reuseIdentifier)) {}

    std::shared_ptr<ZDRPickerButton> pickerButton() override;

    std::string className() const override { return "CustomArticleDetailViewCellIPad"; }
};

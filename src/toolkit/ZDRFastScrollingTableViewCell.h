/*
 * Passes the style and reuse identifier on to FastDrawingTableViewCell and sets the accessory type
 * to None while constructing, so a different accessory has to be set afterwards.
 */
#pragma once
#include "toolkit/FastDrawingTableViewCell.h"

// A plain fast-drawing cell without accessory.
class ZDRFastScrollingTableViewCell : public FastDrawingTableViewCell {
public:
    explicit ZDRFastScrollingTableViewCell(platform::UITableViewCellStyle style = platform::UITableViewCellStyle::Default,
                                           std::string reuseIdentifier = {})
        : FastDrawingTableViewCell(style, std::move(reuseIdentifier)) {
        setAccessoryType(platform::UITableViewCellAccessoryType::None);
    }
};

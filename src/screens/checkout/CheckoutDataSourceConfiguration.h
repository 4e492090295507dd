#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include "screens/checkout/CheckoutTableViewCellConfiguration.h"

// The answer of a form screen for one index path: the screen's section count, the row count and header of the
// section, and the record of the row (a fresh one until the screen fills it in).
class CheckoutDataSourceConfiguration {
public:
    int32_t numberOfSectionsInTableView = 0;
    int32_t numberOfRowsInSection = 0;
    std::optional<std::string> titleForHeaderInSection;
    CheckoutTableViewCellConfiguration cellConfiguration;
};

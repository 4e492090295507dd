#pragma once
#include <memory>
#include <optional>

class ModelServices;

// What the content records read of the shop's configuration, through the store services handed in. Kept apart
// from the record files, which must not see the resource table's record names (ModelServices.h does).

// The shop boolean "useAttributedStringInTextCell" (scope 0) of the services' shop configuration; none when
// there are no services, no configuration or no such key.
std::optional<bool> shopUsesAttributedTextInTextCells(const std::shared_ptr<ModelServices>& services);

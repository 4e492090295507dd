#pragma once
#include <optional>

// What the content records read of the shop's configuration, through the installed ModelServices. Kept apart
// from the record files, which must not see the resource table's record names (ModelServices.h does).

// The shop boolean "useAttributedStringInTextCell" (scope 0); none when there are no services, no
// configuration or no such key.
std::optional<bool> shopUsesAttributedTextInTextCells();

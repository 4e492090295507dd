#pragma once
#include <cstdint>
#include "platform/Object.h"

class ZDRSinglePickerRollController;

// The add rule of a picker context: whether a tap adds one quantity step at once (alwaysAdd) and up to how many
// steps the list may hold for that (addLimit, -1: no count). Made by name for each tap, so a customer class
// ("CustomZDRSinglePickerRollControllerStrategy") may decide otherwise.
//
//   context  caller                                alwaysAdd  addLimit
//   0 1 2 3  catalogue cell, detail, search, scan  yes        -1
//   4        basket screen                         no         -1
//   5        list detail adding to the basket      yes        -1
//   6        list (or basket) in modify mode       no         -1
//   7        favourites adding to the basket       yes        -1
//   other                                          unchanged  unchanged
class ZDRSinglePickerRollControllerStrategy : public platform::Object {
public:
    ZDRSinglePickerRollControllerStrategy() = default;
    virtual void initWithContext(int32_t context) { context_ = context; }
    int32_t context() const { return context_; }
    virtual void applyAddQtyStrategyToSinglePickerRollController(ZDRSinglePickerRollController& picker) const;

private:
    int32_t context_ = 0;
};

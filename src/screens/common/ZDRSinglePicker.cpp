/*
 * Keeps one shared picker and its maker in a function-local static, making the picker at the first
 * request that finds a maker.
 */
#include "screens/common/ZDRSinglePicker.h"

namespace {
struct SharedPicker {
    std::function<std::shared_ptr<ZDRSinglePicker>()> maker;
    std::shared_ptr<ZDRSinglePicker> picker;
};
SharedPicker& sharedPicker() {
    static SharedPicker shared;
    return shared;
}
}  // namespace

std::shared_ptr<ZDRSinglePicker> ZDRSinglePicker::singlePicker() {
    auto& shared = sharedPicker();
    if (!shared.picker && shared.maker) shared.picker = shared.maker();
    return shared.picker;
}

void ZDRSinglePicker::setMaker(std::function<std::shared_ptr<ZDRSinglePicker>()> maker) {
    // A picker already made stays in use until resetShared drops it.
    sharedPicker().maker = std::move(maker);
}

void ZDRSinglePicker::resetShared() { sharedPicker().picker.reset(); }

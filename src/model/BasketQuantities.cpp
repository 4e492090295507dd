#include "model/BasketQuantities.h"
#include <mutex>

namespace {
std::mutex basketSourceMutex;
BasketQuantities::Source& installedBasketSource() {
    static BasketQuantities::Source source;
    return source;
}
}  // namespace

void BasketQuantities::setSource(Source source) {
    std::lock_guard lock(basketSourceMutex);
    installedBasketSource() = std::move(source);
}

std::shared_ptr<const BasketQuantities> BasketQuantities::current() {
    Source source;
    {
        std::lock_guard lock(basketSourceMutex);
        source = installedBasketSource();
    }
    return source ? source() : nullptr;
}

/*
 * Holds one process-wide source behind a mutex; current() asks it afresh on each call.
 */
#include "model/BasketQuantities.h"
#include "platform/Mutex.h"

namespace {
platform::Mutex basketSourceMutex;
BasketQuantities::Source& installedBasketSource() {
    static BasketQuantities::Source source;
    return source;
}
}  // namespace

void BasketQuantities::setSource(Source source) {
    platform::MutexLock lock(basketSourceMutex);
    installedBasketSource() = std::move(source);
}

std::shared_ptr<const BasketQuantities> BasketQuantities::current() {
    Source source;
    {
        platform::MutexLock lock(basketSourceMutex);
        source = installedBasketSource();
    }
    // Runs on the copy after the lock is released, so a source that calls setSource does not block
    // on it.
    return source ? source() : nullptr;
}

#include "engine/actors/ZDRMessage.h"
#include <atomic>

namespace {
// 64 bits never wrap in practice; the id is derived from the count so that it stays positive.
std::atomic<uint64_t> gMessageCount{0};
}  // namespace

int32_t ZDRMessage::nextId() { return idForCount(gMessageCount.fetch_add(1, std::memory_order_relaxed) + 1); }

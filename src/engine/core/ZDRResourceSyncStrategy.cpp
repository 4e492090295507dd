/*
 * Writes each sync strategy in the form the sync request carries and hands out the shared
 * instances. Every writeToWriter override calls the base version first, so the id byte leads and
 * the extra fields follow in a fixed order.
 */
#include "engine/core/ZDRResourceSyncStrategy.h"
#include "foundation/ZDRWriter.h"

namespace {
// The two-way strategies without fields of their own still write two NO flags.
class ZDRBidiFlagsStrategy final : public ZDRResourceSyncStrategy {
public:
    using ZDRResourceSyncStrategy::ZDRResourceSyncStrategy;
    void writeToWriter(ZDRWriter& writer) const override {
        ZDRResourceSyncStrategy::writeToWriter(writer);
        writer.writeByte(0);
        writer.writeByte(0);
    }
};

}  // namespace

// The id is cut to its low eight bits; the declared ids, up to 51, fit.
void ZDRResourceSyncStrategy::writeToWriter(ZDRWriter& writer) const { writer.writeByte(uint8_t(id_)); }

ZDRResourceSyncStrategy::Ptr ZDRResourceSyncStrategy::noSync() {
    static const Ptr instance = std::make_shared<ZDRResourceSyncStrategy>(kNoSync);
    return instance;
}
ZDRResourceSyncStrategy::Ptr ZDRResourceSyncStrategy::clear() {
    static const Ptr instance = std::make_shared<ZDRResourceSyncStrategy>(kClear);
    return instance;
}
ZDRResourceSyncStrategy::Ptr ZDRResourceSyncStrategy::full() {
    static const Ptr instance = std::make_shared<ZDRResourceSyncStrategy>(kFull);
    return instance;
}
ZDRResourceSyncStrategy::Ptr ZDRResourceSyncStrategy::diff() {
    static const Ptr instance = std::make_shared<ZDRResourceSyncStrategy>(kDiff);
    return instance;
}
ZDRResourceSyncStrategy::Ptr ZDRResourceSyncStrategy::bidiNoSync() {
    // A plain strategy despite being two-way: it writes the single byte 20, with no flags after
    // it.
    static const Ptr instance = std::make_shared<ZDRResourceSyncStrategy>(kBidiNoSync);
    return instance;
}
ZDRResourceSyncStrategy::Ptr ZDRResourceSyncStrategy::bidiClientWins() {
    // The flags class is needed for the two trailing bytes: this writes 22, 0, 0, and
    // bidiUserMerge 51, 0, 0.
    static const Ptr instance = std::make_shared<ZDRBidiFlagsStrategy>(kBidiClientWins);
    return instance;
}
ZDRResourceSyncStrategy::Ptr ZDRResourceSyncStrategy::bidiUserMerge() {
    static const Ptr instance = std::make_shared<ZDRBidiFlagsStrategy>(kBidiUserMerge);
    return instance;
}

void ZDRResourceSyncStrategyIncrDel::writeToWriter(ZDRWriter& writer) const {
    // For a maximum of 100 the sequence is the byte 4, the integer 100, then the float -1.0, which
    // is the same for every instance.
    ZDRResourceSyncStrategy::writeToWriter(writer);
    writer.writeInt(maxDeletes_);
    writer.writeFloat(-1.0f);
}

void ZDRBidiSyncStrategyServerWins::writeToWriter(ZDRWriter& writer) const {
    ZDRResourceSyncStrategy::writeToWriter(writer);
    // The zero byte holds the first flag's place, so client clear stays second: 21, 0, 1 with it
    // and 21, 0, 0 without.
    writer.writeByte(0);
    writer.writeByte(clientClear_ ? 1 : 0);
}

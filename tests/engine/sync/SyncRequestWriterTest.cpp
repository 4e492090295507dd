/*
 * Pins the exact bytes of a sync request by writing into an in-memory writer and comparing the
 * result as hex text. The fixture gives one request writer three resources that differ in key
 * class and sync strategy, plus a fixed installation id and clock, so the output is the same on
 * each run. The tests go through the parts of a request: preamble and header, the domain request
 * with its resource list, and the upload block at its end.
 */
#include <gtest/gtest.h>

#include "SyncTestSupport.h"
#include "engine/sync/ZDRSyncRequestWriter.h"
#include "foundation/ZDRGenericStreamWriter.h"

using namespace synctest;

namespace {

std::string hex(const std::vector<uint8_t>& bytes) { return ZDRData::copyOf(bytes).hexString(); }

class SyncRequestWriterTest : public ::testing::Test {
protected:
    SyncRequestWriterTest() {
        article = makeResource(1, "article");
        price = makeResource(2, "price", ZDRIdent32WithArgs::keyClass());
        price->setDefaultVariant("w=1");
        note = makeResource(3, "note", ZDRIdent::keyClass());
        note->setInitSyncStrategy(ZDRResourceSyncStrategyIncrDel::strategyWithMaxDeletes(5000),
                                  ZDRResourceSyncStrategy::clear());
        writer = std::make_unique<ZDRSyncRequestWriter>(0, 20, resourceMap({article, price, note}));
        // Bytes 0 to 15 in rising order, so a shifted or reversed id shows up in the header test.
        uint8_t id[16];
        for (int i = 0; i < 16; ++i) id[i] = uint8_t(i);
        writer->setInstallationId(ZDRData::copyOf(id, 16));
        // 1394000000 seconds after 1970 is 2014-03-05T06:13:20 UTC, the time the header test
        // expects in the description.
        writer->setClock([] { return platform::Date(1394000000); });
    }
    std::shared_ptr<ZDRResource> article, price, note;
    std::unique_ptr<ZDRSyncRequestWriter> writer;
};

TEST_F(SyncRequestWriterTest, HeaderBlockCountsItsOwnLengthAndNamesTheClient) {
    const char* oldTz = getenv("TZ");
    // Copied before setenv, which may invalidate the text getenv points to; afterwards oldTz only
    // tells a set TZ from an unset one.
    std::string saved = oldTz ? oldTz : "";
    // The expected description ends in +0000, so UTC must stay in force until the last call that
    // builds it.
    setenv("TZ", "UTC", 1);
    tzset();
    ZDRNSMutableDataWriter out;
    writer->writePreamble(out);
    writer->writeRequestHeader(out);
    std::string description = "Quorvane SyncClient 20.0: 2014-03-05T06:13:20+0000.";
    EXPECT_EQ(writer->clientDescription(), description);
    if (oldTz) setenv("TZ", saved.c_str(), 1); else unsetenv("TZ");
    tzset();
    ZDRNSMutableDataWriter expected;
    expected.writeUInt(0x75ECFF1E);
    expected.writeUInt(0);
    // The length counts itself, three ints, the 16 id bytes, one length byte and the 51 characters
    // of the description: 33 + 51 = 84. The two words before it are not counted.
    expected.writeUInt(uint32_t(4 + 4 + 4 + 4 + 16 + 1 + description.size()));
    expected.writeInt(20);
    expected.writeInt(0);
    expected.writeInt(0);
    for (uint8_t i = 0; i < 16; ++i) expected.writeByte(i);
    expected.write1BString(description);
    EXPECT_EQ(hex(out.data()), hex(expected.data()));
    // The expected bytes above come from the same writer class, so a changed byte order would
    // alter both sides alike. This literal catches it: 84 is 0x54, written low byte first as
    // 54000000.
    EXPECT_EQ(hex(std::vector<uint8_t>(out.data().begin(), out.data().begin() + 12)), "1effec750000000054000000");
}

TEST_F(SyncRequestWriterTest, DomainRequestGoldenBytes) {
    struct Case {
        const char* name;
        std::vector<uint32_t> resources;
        // No value leaves the domain's variants as they are; an empty list is set and gives a
        // count of 0.
        std::optional<std::vector<std::string>> priceVariants;
        uint64_t stamp;
        const char* expected;
    };
    // The leading length stays 16 even when resources follow, so it does not cover the resource
    // list or the uploads.
    const Case cases[] = {
        // length 16, sync domain 7, stamp 0 (a first sync), no resources, no uploads.
        {"no resources", {}, std::nullopt, 0, "10000000" "07000000" "0000000000000000" "00000000" "00000000"},
        // name, Full (02), Diff (03), one variant: the default "" (a single zero byte).
        {"default variant", {1}, std::nullopt, 5,
         "10000000" "07000000" "0500000000000000" "01000000" "0761727469636c65" "02" "03" "01" "00" "00000000"},
        // A resource with a variant list that is present but empty: count 0, no names.
        {"empty variant list", {2}, std::vector<std::string>{}, 5,
         "10000000" "07000000" "0500000000000000" "01000000" "057072696365" "02" "03" "00" "00000000"},
        {"two variants", {2}, std::vector<std::string>{"w=1", "w=2"}, 5,
         "10000000" "07000000" "0500000000000000" "01000000" "057072696365" "02" "03" "02" "03773d31" "03773d32"
         "00000000"},
        // IncrDel with 5000: 04, 88130000, 000080bf; then Clear (01).
        {"incremental deletes", {3}, std::nullopt, 5,
         "10000000" "07000000" "0500000000000000" "01000000" "046e6f7465" "04" "88130000" "000080bf" "01" "01" "00"
         "00000000"},
    };
    for (auto& c : cases) {
        ZDRDomain domain(1, c.resources);
        domain.setSyncDomainId(7);
        if (c.priceVariants) domain.setSyncedVariants(*c.priceVariants, 2);
        ZDRNSMutableDataWriter out;
        writer->writeDomainRequest(out, domain, c.stamp, nullptr);
        EXPECT_EQ(hex(out.data()), c.expected) << c.name;
    }
}

TEST_F(SyncRequestWriterTest, UploadBlockWithUpdatesAndDeletes) {
    ZDRDomain domain(1, {});
    domain.setSyncDomainId(7);
    ZDRSyncedData synced;
    synced.addUpdatedData(ZDRData::copyOf(std::string_view("ab")), ZDRIdent::make("k"), 3);
    synced.addUpdatedData(ZDRData::copyOf(std::string_view("cd")), ZDRIdent::make("k"), 3);  // replaces
    synced.addDeletedKey(ZDRIdent::make("x"), 3);
    ZDRNSMutableDataWriter out;
    writer->writeDomainRequest(out, domain, 9, &synced);
    // The second value replaced the first, so one update is written: key "k" behind a one-byte
    // length, then "cd" behind a four-byte length. One deleted key, "x", follows.
    EXPECT_EQ(hex(out.data()), "10000000" "07000000" "0900000000000000" "00000000" "01000000"
                               "046e6f7465" "00" "01" "00" "01000000" "016b" "020000006364" "01000000" "0178");

    // A container without entries uploads nothing.
    ZDRSyncedData empty;
    ZDRNSMutableDataWriter none;
    writer->writeDomainRequest(none, domain, 9, &empty);
    // The last eight hex digits are the four-byte upload count.
    EXPECT_EQ(hex(none.data()).substr(hex(none.data()).size() - 8), "00000000");
}

TEST_F(SyncRequestWriterTest, UploadOfResourceWithVariantsIsRefusedBeforeWriting) {
    ZDRSyncedData synced;
    synced.addDeletedKey(ZDRIdent32WithArgs::make(4), 2);
    ZDRNSMutableDataWriter out;
    try {
        writer->writeResourceData(out, *price, nullptr, synced.deletedKeysForResource(2));
        FAIL() << "no exception";
    } catch (const platform::Exception& e) {
        EXPECT_EQ(e.name(), "ZDRSyncRequestWriter");
        EXPECT_EQ(e.reason(), "Bidi sync with variants not supported.");
    }
    // The refusal must come before the first byte, or a half-written block would stay in the
    // request.
    EXPECT_TRUE(out.data().empty());
}

TEST_F(SyncRequestWriterTest, ServerWinsWithClientClearBytes) {
    ZDRNSMutableDataWriter out;
    ZDRBidiSyncStrategyServerWins::strategyWithClientClear()->writeToWriter(out);
    EXPECT_EQ(hex(out.data()), "150001");
}

}  // namespace

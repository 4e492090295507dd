/*
 * Checks the commands that carry storage requests and their answers. A command is built for a
 * domain, usually with a resource and keys, then answered through its ack and add methods, and the
 * tests read back what it collected. Encryption works on the data inside the command, with a key
 * from the command or its resource. Copies take over the stack of delegates, so an answer can
 * return the way the request came. The large object record is checked byte by byte at the end.
 */
#include "engine/storage/ZDRStorageCommand.h"
#include <gtest/gtest.h>
#include "CoreTestSupport.h"
#include "engine/storage/ZDRRLargeObjectRef.h"
#include "foundation/ZDRInMemoryBuffer.h"

using namespace coretest;

namespace {
// These resources all name the same store, which works because no test here registers them in a
// configuration.
std::shared_ptr<ZDRResource> commandResource(uint32_t id, uint32_t refreshAge = 0) {
    auto r = std::make_shared<ZDRResource>(id, "r" + std::to_string(id), ZDRIdent32WithArgs::keyClass(),
                                           std::make_shared<ZDRStorageDescriptor>(1, 1), ZDRValueClass::data());
    r->setRefreshAge(refreshAge);
    return r;
}
// Lookups ask again with commandKey(1) instead of keeping the first pointer, so equal numbers must
// lead to the same entry.
ZDRIdentPtr commandKey(uint32_t id) { return ZDRIdent32::make(id); }
ZDRData commandBytes(std::string_view text) { return ZDRData::copyOf(text); }

// Has no content; the tests compare these objects by pointer to see which delegate comes back.
class CommandTag : public platform::Object {};
}  // namespace

TEST(StorageCommand, TypeCodes) {
    auto r = commandResource(3);
    ZDRDataByKey none;
    auto map = std::make_shared<const ZDRCoreConfig::ResourceMap>();
    // The codes are plain numbers, so inserting or reordering an enumerator shows up here. Begin,
    // commit and rollback have no class of their own and pass their type to the base command.
    struct Case {
        std::shared_ptr<ZDRCommand> command;
        uint32_t code;
    } cases[] = {
        {std::make_shared<ZDRStorageCommandLoad>(commandKey(1), 1, r), 10000},
        {std::make_shared<ZDRStorageCommandLoadCancel>(commandKey(1), 1, r), 10001},
        {std::make_shared<ZDRStorageCommandLoadAll>(1, r), 10002},
        {std::make_shared<ZDRStorageCommandLoadAllKeys>(1, r), 10003},
        {std::make_shared<ZDRStorageCommandLoadBulk>(std::vector<ZDRIdentPtr>{}, 1, r), 10004},
        {std::make_shared<ZDRStorageCommandLoadBulkPartialResults>(1, r), 10005},
        {std::make_shared<ZDRStorageCommandStore>(commandKey(1), commandBytes("x"), 1, r), 10006},
        {std::make_shared<ZDRStorageCommandStoreBulk>(none, 1, r), 10007},
        {std::make_shared<ZDRStorageCommandDelete>(commandKey(1), 1, r), 10008},
        {std::make_shared<ZDRStorageCommandDeleteAll>(1, r), 10009},
        {std::make_shared<ZDRStorageCommandDeleteBulk>(std::vector<ZDRIdentPtr>{}, 1, r), 10010},
        {std::make_shared<ZDRStorageCommand>(kZDRStorageCommandTransactionBegin, 1, r), 10011},
        {std::make_shared<ZDRStorageCommand>(kZDRStorageCommandTransactionCommit, 1, r), 10012},
        {std::make_shared<ZDRStorageCommand>(kZDRStorageCommandTransactionRollback, 1, r), 10013},
        {std::make_shared<ZDRStorageCommandPrune>(map, 1), 10014},
        {std::make_shared<ZDRStorageCommandDeleteStores>(1), 10015},
        {std::make_shared<ZDRStorageCommandLoadProcessed>("3_|_1_|_1"), 10016},
        {std::make_shared<ZDRStorageCommandLoadModified>(map, 1), 10017},
        {std::make_shared<ZDRStorageCommandLoadProgress>(commandKey(1), 1, r), 10018},
        {std::make_shared<ZDRStorageCommandCommitModified>(map, 1), 10019},
        {std::make_shared<ZDRStorageCommandLoadState>(commandKey(1), 1, r), 10020},
    };
    for (const auto& c : cases) EXPECT_EQ(c.command->type(), c.code);

    EXPECT_TRUE(std::make_shared<ZDRStorageCommandLoad>(commandKey(1), 1, r)->trackChanges());
    ZDRStorageCommandDeleteStores deleteStores(1);  // made with the message initialiser alone
    // Unlike the load above, this command tracks no changes. It also has no resource, so code that
    // handles commands in general must allow for null.
    EXPECT_FALSE(deleteStores.trackChanges());
    EXPECT_EQ(deleteStores.resource(), nullptr);
    EXPECT_FALSE(deleteStores.resources());
}

TEST(StorageCommand, ErrorCodes) {
    EXPECT_STREQ(kZDRStorageErrorDomain, "ZDRStorageError");
    EXPECT_EQ(kZDRStorageErrorNotFound, 100000);
    EXPECT_EQ(kZDRStorageErrorDecryptionFailed, 100010);
    EXPECT_EQ(kZDRStorageErrorFailure, 100100);
    auto error = makeStorageError(kZDRStorageErrorNotFound, "Resource not found");
    EXPECT_EQ(error->domain(), "ZDRStorageError");
    EXPECT_EQ(error->message(), "Resource not found");
}

TEST(StorageCommand, CombinedKey) {
    ZDRStorageCommandLoad load(ZDRIdent32::make(1234), 1, commandResource(3));
    // Resource id, domain id and key identifier are joined by "_|_". Ids are printed as signed
    // numbers, which is why the internal ones appear as -1.
    EXPECT_EQ(load.combinedKey(), "3_|_1_|_1234");
    auto internal = std::make_shared<ZDRResource>(ZDRResource::kInternalResourceId, "___internal___", ZDRIdent::keyClass(),
                                                  nullptr, ZDRValueClass::data());
    ZDRStorageCommandLoadState state(ZDRIdent::make("abc"), ZDRDomain::kInternalDomainId, internal);
    EXPECT_EQ(state.combinedKey(), "-1_|_-1_|_abc");
}

TEST(StorageCommand, BulkLoadSortsByRefreshAge) {
    const uint32_t now = 1'700'000'000;
    // An entry is outdated when the refresh age is not 0 and the entry is older than it: 10 s
    // against 5 is, exactly 5 s is not. A time in the future needs care in unsigned arithmetic, as
    // now - (now + 100) wraps to 4294967196 and would look very old.
    struct Case {
        uint32_t refreshAge, modified;
        bool outdated;
    } cases[] = {
        {5, now - 10, true},   // 10 s old, refresh age 5
        {5, now - 5, false},   // exactly the age
        {0, now - 10, false},  // never refreshed
        {5, now + 100, false}, // in the future
        {5, now, false},
    };
    for (const auto& c : cases) {
        ZDRStorageCommandLoadBulk bulk({commandKey(1)}, 1, commandResource(3, c.refreshAge));
        // The entry goes to one of the two maps, while its modification time is kept in either
        // case. Passing now in makes the result independent of the real clock.
        bulk.addData(commandBytes("x"), commandKey(1), c.modified, now);
        EXPECT_EQ(bulk.outdatedData().size(), c.outdated ? 1u : 0u) << c.refreshAge << " " << c.modified;
        EXPECT_EQ(bulk.data().size(), c.outdated ? 0u : 1u);
        EXPECT_EQ(*bulk.modificationTimes().find(commandKey(1)), c.modified);
    }
}

TEST(StorageCommand, FailedBulkLoadHasAnErrorPerKey) {
    ZDRStorageCommandLoadBulk bulk({commandKey(1), commandKey(2), commandKey(3)}, 1, commandResource(3));
    ZDRCommand& asCommand = bulk;  // also through the base, as the actors answer failures
    // The text "gone" does not reach the keys; their errors carry the message "Bulk load failed".
    asCommand.ackNOK(makeStorageError(kZDRStorageErrorNotFound, "gone"));
    EXPECT_EQ(bulk.result(), ZDRCommand::kAckedNOK);
    // Has to stop the test on a wrong count, since the loop below would pass over an empty map
    // without checking anything.
    ASSERT_EQ(bulk.keyErrors().size(), 3u);
    for (const auto& [k, error] : bulk.keyErrors()) {
        EXPECT_EQ(error->domain(), kZDRStorageErrorDomain);
        EXPECT_EQ(error->code(), kZDRStorageErrorNotFound);
        EXPECT_EQ(error->message(), "Bulk load failed");
    }
}

TEST(StorageCommand, EncryptionUsesTheCommandKeyBeforeTheResourceKey) {
    auto plain = commandResource(3);
    ZDRStorageCommandStore untouched(commandKey(1), commandBytes("hello"), 1, plain);
    // With no key on the command or the resource there is nothing to encrypt; that counts as
    // success and the bytes stay as they are.
    EXPECT_TRUE(untouched.encryptData());
    EXPECT_EQ(untouched.data(), commandBytes("hello"));
    EXPECT_EQ(untouched.dataSize(), 5u);

    auto secret = commandResource(4);
    secret->setCryptKey("resource-key");
    ZDRStorageCommandStore store(commandKey(1), commandBytes("hello"), 1, secret);
    // The command's key is used instead of the resource's, so the load further down needs the same
    // one to read the block.
    store.setCryptKey("command-key");
    EXPECT_TRUE(store.encryptData());
    EXPECT_NE(store.data(), commandBytes("hello"));
    EXPECT_EQ(store.dataSize(), 5u);  // the plain size
    // The five bytes of the text have become a 16-byte block, so the stored size and dataSize
    // differ.
    EXPECT_EQ(store.data().size(), 16u);

    ZDRStorageCommandLoad load(commandKey(1), 1, secret);
    load.setCryptKey("command-key");
    load.ackOKWithData(ZDRData(store.data()), 77);
    EXPECT_TRUE(load.decryptData());
    EXPECT_EQ(load.data(), commandBytes("hello"));
    EXPECT_EQ(load.modificationTime(), 77u);

    // The resource's key when the command has none; a block that cannot be decrypted fails.
    ZDRDataByKey batch;
    batch.set(commandKey(1), commandBytes("one"));
    batch.set(commandKey(2), commandBytes("two"));
    // Neither this command nor the load that follows has a key of its own, so both sides use
    // resource-key.
    ZDRStorageCommandStoreBulk bulk(batch, 1, secret);
    EXPECT_TRUE(bulk.encryptData());
    ZDRStorageCommandLoadAll all(1, secret);
    for (const auto& [k, d] : bulk.data()) all.addData(ZDRData(d), k);
    EXPECT_TRUE(all.decryptData());
    EXPECT_EQ(*all.data().find(commandKey(2)), commandBytes("two"));
    all.addData(commandBytes("not encrypted"), commandKey(3));
    EXPECT_FALSE(all.decryptData());
}

TEST(StorageCommand, BulkLoadDecryptsCurrentAndOutdatedEntries) {
    const uint32_t now = 1'700'000'000;
    auto secret = commandResource(4, 5);
    secret->setCryptKey("resource-key");
    ZDRDataByKey plain;
    plain.set(commandKey(1), commandBytes("current"));
    plain.set(commandKey(2), commandBytes("outdated"));
    ZDRStorageCommandStoreBulk stored(plain, 1, secret);
    ASSERT_TRUE(stored.encryptData());

    ZDRStorageCommandLoadBulk bulk({commandKey(1), commandKey(2)}, 1, secret);
    bulk.addData(ZDRData(*stored.data().find(commandKey(1))), commandKey(1), now, now);
    bulk.addData(ZDRData(*stored.data().find(commandKey(2))), commandKey(2), now - 10, now);
    // Makes sure the second entry lies in the outdated map before its value is looked up there.
    ASSERT_EQ(bulk.outdatedData().size(), 1u);
    EXPECT_TRUE(bulk.decryptData());
    EXPECT_EQ(*bulk.data().find(commandKey(1)), commandBytes("current"));
    EXPECT_EQ(*bulk.outdatedData().find(commandKey(2)), commandBytes("outdated"));

    // An outdated entry that cannot be decrypted fails the whole as a current one does.
    ZDRStorageCommandLoadBulk broken({commandKey(3)}, 1, secret);
    // The only entry is outdated, so a decryptData that went through the current map alone would
    // find nothing wrong and answer true.
    broken.addData(commandBytes("not encrypted"), commandKey(3), now - 10, now);
    EXPECT_FALSE(broken.decryptData());
}

TEST(StorageCommand, SwitchToFallback) {
    auto fallback = commandResource(9);
    auto r = commandResource(3);
    auto variantKey = ZDRIdent32WithArgs::withVariant(5, "lang=de");

    ZDRStorageCommandLoad none(variantKey, 1, r);
    EXPECT_FALSE(none.switchToFallback());
    EXPECT_EQ(none.key(), variantKey);

    r->setHasVariantFallback();
    ZDRStorageCommandLoad variant(variantKey, 1, r);
    // Asked for before the switch, so a combined key remembered from this call would be stale
    // afterwards.
    EXPECT_EQ(variant.combinedKey(), "3_|_1_|_" + variantKey->identifier());
    EXPECT_TRUE(variant.switchToFallback());
    EXPECT_EQ(variant.key()->identifier(), "5");
    EXPECT_EQ(variant.combinedKey(), "3_|_1_|_5");  // made anew for the new key
    EXPECT_EQ(variant.resource(), r);

    r->setFallbackResource(fallback, ZDRResource::kFallbackSameKey);
    // The key has no variant left to drop, so this step changes the resource from 3 to 9 and, in
    // same-key mode, leaves the key at 5.
    EXPECT_TRUE(variant.switchToFallback());  // default variant reached: now the other resource
    EXPECT_EQ(variant.resource(), fallback);
    EXPECT_EQ(variant.combinedKey(), "9_|_1_|_5");
}

TEST(StorageCommand, CopiesReturnAlongTheSameRoute) {
    auto r = commandResource(3);
    ZDRStorageCommandLoad load(commandKey(7), 2, r);
    auto a = std::make_shared<CommandTag>(), b = std::make_shared<CommandTag>();
    load.pushDelegate(a);
    // Delegates form a stack: b was pushed last and is therefore popped first.
    load.pushDelegate(b);
    load.setCryptKey("k");

    auto copy = ZDRStorageCommandLoad::makeFromCommand(load);
    EXPECT_EQ(copy->key(), load.key());
    EXPECT_EQ(copy->domainId(), 2u);
    EXPECT_EQ(copy->cryptKey(), "k");
    // A copy is a command in its own right with a new id, although key, domain, crypt key and
    // delegates are taken over.
    EXPECT_NE(copy->id(), load.id());
    auto progress = ZDRStorageCommandLoadProgress::makeFromCommand(load);
    progress->ackOKWithProgress(0.5f, 50, 100);
    EXPECT_EQ(progress->totalBytes(), 100u);
    EXPECT_EQ(progress->delegateCount(), 2u);
    EXPECT_EQ(ZDRStorageCommandLoadCancel::makeFromCommand(load)->peekDelegate(), b);
    EXPECT_EQ(copy->popDelegate(), b);
    EXPECT_EQ(copy->popDelegate(), a);

    ZDRStorageCommandLoadBulk bulk({commandKey(1)}, 2, r);
    bulk.pushDelegate(a);
    // Keys and resource are given anew, while the delegates come from the original.
    auto other = ZDRStorageCommandLoadBulk::makeFromCommand(bulk, {commandKey(5), commandKey(6)}, commandResource(4));
    EXPECT_EQ(other->resource()->id(), 4u);
    EXPECT_EQ(other->keys().size(), 2u);
    EXPECT_EQ(other->peekDelegate(), a);
    auto partial = ZDRStorageCommandLoadBulkPartialResults::makeFromCommand(bulk);
    EXPECT_FALSE(partial->hasResults());
    ZDRDataByKey found;
    found.set(commandKey(1), commandBytes("x"));
    // The flag true files the entry under follow-ups. data() stays empty, so hasResults() has to
    // take both maps into account.
    partial->addData(found, true);
    EXPECT_TRUE(partial->hasResults());
    EXPECT_EQ(partial->dataWithFollowUp().size(), 1u);
    EXPECT_TRUE(partial->data().empty());
}

TEST(StorageCommand, StateAndSortedKeys) {
    ZDRStorageCommandLoadState state(commandKey(1), 1, commandResource(3));
    state.ackOKWithAvailability(1);
    EXPECT_EQ(state.state(), (ZDRResourceState{1, 0}));
    state.ackOKWithAvailability(0, 123);
    // Changes the availability alone; the time 123 from the ack stays.
    state.setAvailability(2);
    EXPECT_EQ(state.state(), (ZDRResourceState{2, 123}));

    ZDRStorageCommandLoadAllKeys keys(1, commandResource(3));
    keys.ackOKWithKeys({commandKey(3), commandKey(1), commandKey(2)});
    // The keys come as 3, 1, 2, so the command must not claim an order before the comparator has
    // been applied.
    EXPECT_FALSE(keys.isSorted());
    keys.sortUsingComparator([](const ZDRIdentPtr& a, const ZDRIdentPtr& b) { return a->compare(*b) < 0; });
    EXPECT_TRUE(keys.isSorted());
    EXPECT_EQ(keys.keys()[0]->identifier(), "1");
    EXPECT_EQ(keys.keys()[2]->identifier(), "3");
}

TEST(LargeObjectRef, RecordLayout) {
    // A record is a four-byte length, low byte first, then the path without a terminator. The path
    // "/a/b" gives 4 0 0 0 and four characters, and an empty path is still a valid record of four
    // zero bytes.
    struct Case {
        std::string path;
        std::vector<uint8_t> bytes;
    } cases[] = {{"/a/b", {4, 0, 0, 0, 0x2F, 0x61, 0x2F, 0x62}}, {"", {0, 0, 0, 0}}};
    for (const auto& c : cases) {
        ZDRRLargeObjectRef ref(c.path);
        VectorWriter w;
        ref.writeToWriter(w);
        EXPECT_EQ(w.data, c.bytes);
        ZDRData data = ref.copyData();
        EXPECT_EQ(data.toVector(), c.bytes);
        // The reader gets a span into data, so data has to stay alive while it reads.
        ZDRInMemoryBuffer reader(data.span());
        EXPECT_EQ(ZDRRLargeObjectRef(reader).filePath(), c.path);
    }
    // The length claims nine bytes but one follows; reading must throw instead of running past the
    // end.
    std::vector<uint8_t> broken = {9, 0, 0, 0, 'x'};
    ZDRInMemoryBuffer reader{std::span<const uint8_t>(broken)};
    EXPECT_THROW(ZDRRLargeObjectRef{reader}, platform::Exception);
    auto docs = std::make_shared<ZDRResource>(8, "docs", ZDRIdent::keyClass(), nullptr, ZDRRLargeObjectRef::valueClass());
    EXPECT_TRUE(docs->hasLargeObjects());
}

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "SyncTestSupport.h"
#include "engine/core/ZDRStorageError.h"
#include "engine/sync/ZDRStorageForwarder.h"
#include "engine/sync/ZDRSyncStorage.h"
#include "platform/ThreadChecker.h"
#include "support/RecordedThreadChecks.h"

using namespace synctest;

namespace {

// Records the bulk commands it gets and answers them as told: at once on the caller's thread, or held
// until the test releases them.
class StandInStorage : public ZDRSyncStorage {
public:
    // What is noted of one command when it arrives. A test can compare these values later without
    // keeping the command itself.
    struct Sent {
        uint32_t type;
        uint32_t resourceId;
        size_t count;
        bool deleteVariants;
        bool trackChanges;
    };
    void asynchronousSend(std::shared_ptr<ZDRCommand> command, std::shared_ptr<platform::Object> sender) override {
        // The count comes from the records of a bulk store or the keys of a bulk delete. Only a
        // store can set deleteVariants; for a delete it stays false.
        auto* c = static_cast<ZDRStorageCommand*>(command.get());
        size_t count = 0;
        bool deleteVariants = false;
        if (auto* store = dynamic_cast<ZDRStorageCommandStoreBulk*>(c)) {
            count = store->data().size();
            deleteVariants = store->deleteVariants();
        } else if (auto* del = dynamic_cast<ZDRStorageCommandDeleteBulk*>(c)) {
            count = del->keys().size();
        }
        sent.push_back({c->type(), c->resource()->id(), count, deleteVariants, c->trackChanges()});
        if (auto* store = dynamic_cast<ZDRStorageCommandStoreBulk*>(c)) lastStore = store->data();
        // The acknowledgement is set before the command goes back, because the forwarder throws on
        // a result without one. It is set for held commands too: holding delays only the delivery,
        // and a later change of answerError does not alter a held answer.
        if (answerError) command->ackNOK(answerError); else command->ackOK();
        auto actor = std::dynamic_pointer_cast<ZDRActorProtocol>(sender);
        // The closure shares ownership of the forwarder and the command, so both live until the
        // test has delivered the answer and cleared `held`.
        if (hold) held.push_back([actor, command] { actor->send(command); });
        else actor->send(command);
    }
    // The rest of the interface answers at once with success or with nothing, and leaves no entry
    // in `sent`.
    void synchronousSend(const std::shared_ptr<ZDRCommand>& command) override { command->ackOK(); }
    void transactionBeginSynchronously(const ResourceIds&, uint32_t) override {}
    bool transactionCommitSynchronously(const ResourceIds&, uint32_t, platform::ErrorPtr*) override { return true; }
    void transactionRollbackSynchronously(const ResourceIds&, uint32_t) override {}
    bool deleteResourcesSynchronously(const ResourceIds&, uint32_t, platform::ErrorPtr*) override { return true; }
    std::shared_ptr<ZDRStorageCommandLoadModified> loadModifiedSynchronously(uint32_t) override { return nullptr; }
    bool commitModifiedSynchronously(uint32_t, platform::ErrorPtr*) override { return true; }
    std::optional<ZDRData> loadDataSynchronously(uint32_t, uint32_t, const ZDRIdentPtr&, platform::ErrorPtr*) override {
        return std::nullopt;
    }
    std::optional<ZDRDataByKey> loadAllDataSynchronously(uint32_t, uint32_t, platform::ErrorPtr*) override {
        return std::nullopt;
    }
    void pruneDomain(uint32_t) override {}

    std::vector<Sent> sent;
    // The records of the latest bulk store; a delete leaves them as they were.
    ZDRDataByKey lastStore;
    // Null acknowledges a command as OK; otherwise every command is refused with this error until
    // the test changes it.
    platform::ErrorPtr answerError;
    bool hold = false;
    std::vector<std::function<void()>> held;
};

ZDRData bytes(const std::string& s) { return ZDRData::copyOf(std::string_view(s)); }

class StorageForwarderTest : public ::testing::Test {
protected:
    // The test's thread forwards as the sync's reader thread does, and waits as it does for the storage's answers.
    platform::threadcheck::MainThreadWaitAllowance readerWaits{"StorageForwarderTest: the test's thread is the reader"};
    std::shared_ptr<StandInStorage> storage = std::make_shared<StandInStorage>();
    std::shared_ptr<ZDRResource> a = makeResource(1, "a"), b = makeResource(2, "b");
    // Must stay below `storage`, since members are initialised in the order of their declaration.
    // With a limit of 200, a single forwarded command stays in the forwarder until something else
    // pushes it out.
    std::shared_ptr<ZDRStorageForwarder> forwarder =
        std::make_shared<ZDRStorageForwarder>(storage, 200, 0x80000, std::chrono::milliseconds(50));
};

TEST_F(StorageForwarderTest, BatchesByCountAndKind) {
    // Keys 0 to 199 fill the first command, which goes out with 200 records; key 200 starts the
    // next one and is still waiting when `sent` is checked.
    for (uint32_t i = 0; i < 201; ++i) ASSERT_TRUE(forwarder->forwardUpdate(ZDRIdent32::make(i), bytes("x"), a, 1, false));
    ASSERT_EQ(storage->sent.size(), 1u);
    EXPECT_EQ(storage->sent[0].count, 200u);
    EXPECT_FALSE(storage->sent[0].trackChanges);
    forwarder->forwardUpdate(ZDRIdent32::make(1), bytes("y"), b, 1, false);  // another resource: A goes first
    ASSERT_EQ(storage->sent.size(), 2u);
    EXPECT_EQ(storage->sent[1].count, 1u);
    forwarder->forwardDelete(ZDRIdent32::make(2), b, 1);  // another kind
    forwarder->forwardUpdate(ZDRIdent32::make(3), bytes("z"), b, 1, false);
    forwarder->forwardUpdate(ZDRIdent32::make(3), bytes("z2"), b, 1, true);  // another variant flag
    // Waiting also hands over the command being filled, here the one with "z2"; without this call
    // the sixth entry would be absent below.
    EXPECT_TRUE(forwarder->awaitCommandsDone(std::chrono::milliseconds(50)));
    std::vector<std::pair<uint32_t, size_t>> kinds;
    for (auto& s : storage->sent) kinds.emplace_back(s.type, s.count);
    // In order: the full batch, key 200 of A, key 1 of B, the delete, then "z" and "z2" apart,
    // although they share resource and key, because their variant flags differ.
    EXPECT_EQ(kinds, (std::vector<std::pair<uint32_t, size_t>>{{10007, 200}, {10007, 1}, {10007, 1}, {10010, 1},
                                                                {10007, 1}, {10007, 1}}));
    EXPECT_TRUE(storage->sent.back().deleteVariants);
}

TEST_F(StorageForwarderTest, SameKeyTwiceKeepsOnePlaceAndTheLaterData) {
    // The limit of 3 counts the updates taken, not distinct keys: keys 1, 2 and 1 again reach it,
    // yet the command holds two records.
    auto limited = std::make_shared<ZDRStorageForwarder>(storage, 3, 0, std::chrono::milliseconds(50));
    limited->forwardUpdate(ZDRIdent32::make(1), bytes("old"), a, 1, false);
    limited->forwardUpdate(ZDRIdent32::make(2), bytes("two"), a, 1, false);
    limited->forwardUpdate(ZDRIdent32::make(1), bytes("new"), a, 1, false);  // the third take hands over
    ASSERT_EQ(storage->sent.size(), 1u);
    ASSERT_EQ(storage->lastStore.size(), 2u);
    EXPECT_EQ(text(storage->lastStore.begin()->second), "new");
    EXPECT_EQ(storage->lastStore.begin()->first->identifier(), "1");
}

TEST_F(StorageForwarderTest, StorageFailuresAndTimeOuts) {
    storage->answerError = makeStorageError(kZDRStorageErrorNotFound, "Resource not found");
    // One delete is below the limit of 200, so it reaches the storage, and meets answerError, only
    // in the wait that follows.
    forwarder->forwardDelete(ZDRIdent32::make(1), a, 1);
    EXPECT_TRUE(forwarder->awaitCommandsDone(std::chrono::milliseconds(50)));  // not found is no failure

    storage->answerError = makeStorageError(kZDRStorageErrorFailure, "disk full");
    forwarder->forwardDelete(ZDRIdent32::make(1), a, 1);
    EXPECT_FALSE(forwarder->awaitCommandsDone(std::chrono::milliseconds(50)));
    EXPECT_EQ(forwarder->error()->code(), kZDRStorageErrorFailure);
    // A failure sticks: once an answer has brought an error, the forwarder refuses further
    // updates.
    EXPECT_FALSE(forwarder->forwardUpdate(ZDRIdent32::make(2), bytes("x"), a, 1, false));

    // A storage that does not answer within the hand-over time-out: the next command is dropped.
    auto slow = std::make_shared<StandInStorage>();
    slow->hold = true;
    // With a limit of 1 every update is handed over at once, so each call below stands for one
    // command.
    auto f = std::make_shared<ZDRStorageForwarder>(slow, 1, 0, std::chrono::milliseconds(20), 2);
    EXPECT_TRUE(f->forwardUpdate(ZDRIdent32::make(1), bytes("x"), a, 1, false));  // handed over, held
    EXPECT_TRUE(f->forwardUpdate(ZDRIdent32::make(2), bytes("x"), a, 1, false));  // a second may be in flight
    // The call still returns true although its command is dropped. The failure shows in error(),
    // in the two commands that `sent` keeps, and in the refusal of the next update.
    EXPECT_TRUE(f->forwardUpdate(ZDRIdent32::make(3), bytes("x"), a, 1, false));  // waits, times out, drops
    EXPECT_EQ(slow->sent.size(), 2u);
    ASSERT_TRUE(f->error());
    EXPECT_EQ(f->error()->domain(), "ZDRStorageForwarder");
    EXPECT_EQ(f->error()->message(), "Storage command forwarding timeout");
    EXPECT_FALSE(f->forwardUpdate(ZDRIdent32::make(4), bytes("x"), a, 1, false));
    for (auto& answer : slow->held) answer();  // the late result only clears processing
    slow->held.clear();
    // Both answers have arrived and were OK, but the recorded time-out still makes the wait fail.
    EXPECT_FALSE(f->awaitCommandsDone(std::chrono::milliseconds(20)));
}

// Commands overlap in the storage, except two of a file-stored resource that touch the same object: the file
// store's two threads could reorder them (a store and a later delete of one key, or two variants of one base
// when the first removes the others). The key-value store's one thread keeps their order anyway.
TEST_F(StorageForwarderTest, CommandsOverlapInTheStorageUnlessTheyTouchTheSameFile) {
    auto files = makeResource(3, "files", ZDRIdent32::keyClass(), true);
    auto images = makeResource(4, "images", ZDRIdent32WithArgs::keyClass(), true);
    struct Step {
        std::shared_ptr<ZDRResource> resource;
        ZDRIdentPtr key;
        bool remove = false;
    };
    struct Case {
        const char* name;
        Step first, second;
        // 2 when both commands may be in the storage together; 1 when the second has to wait for
        // the first, whose answer is held, and so is dropped at the time-out.
        size_t sentBeforeAnswers;
    };
    auto one = ZDRIdent32::make(1), two = ZDRIdent32::make(2);
    auto variant = [](const char* id) { return ZDRIdent32WithArgs::withIdentifier(id); };
    // The first three cases repeat key 1 across different resources, so no file is shared. For
    // variants the part before the underscore decides: "9_w=1" and "9_w=2" share base 9 and must
    // not overlap, while "9_w=1" and "10_w=1" may.
    for (const auto& c : {Case{"key-value, key-value, same key", {a, one}, {b, one}, 2},
                          Case{"file, key-value", {files, one}, {a, one}, 2},
                          Case{"key-value, file", {a, one}, {files, one}, 2},
                          Case{"file, other file", {files, one}, {files, two}, 2},
                          Case{"file, same file deleted", {files, one}, {files, one, true}, 1},
                          Case{"variants of one base", {images, variant("9_w=1")}, {images, variant("9_w=2")}, 1},
                          Case{"variants of two bases", {images, variant("9_w=1")}, {images, variant("10_w=1")}, 2}}) {
        SCOPED_TRACE(c.name);
        auto held = std::make_shared<StandInStorage>();
        held->hold = true;
        auto f = std::make_shared<ZDRStorageForwarder>(held, 1, 0, std::chrono::milliseconds(20));
        for (const auto* step : {&c.first, &c.second}) {
            // True is expected even for a second step that times out, since a dropped command is
            // reported through error() and not by this return value.
            if (step->remove) EXPECT_TRUE(f->forwardDelete(step->key, step->resource, 1));
            else EXPECT_TRUE(f->forwardUpdate(step->key, bytes("x"), step->resource, 1, false));
        }
        EXPECT_EQ(held->sent.size(), c.sentBeforeAnswers);
        EXPECT_EQ(f->error() == nullptr, c.sentBeforeAnswers == 2);  // a hand-over that had to wait timed out
        // Delivering the answers before the wait leaves nothing outstanding, so its result depends
        // only on whether a hand-over had timed out before.
        for (auto& answer : held->held) answer();
        held->held.clear();
        EXPECT_EQ(f->awaitCommandsDone(std::chrono::milliseconds(20)), c.sentBeforeAnswers == 2);
    }
}

TEST_F(StorageForwarderTest, UnacknowledgedResultIsAProgrammingError) {
    // Sent straight to the forwarder, in the storage's place, without ackOK or ackNOK having been
    // called on it.
    auto command = std::make_shared<ZDRStorageCommandDeleteBulk>(std::vector<ZDRIdentPtr>{}, 1, a);
    try {
        forwarder->send(command);
        FAIL();
    } catch (const platform::Exception& e) {
        // The text is compared literally, spelling included. It ends with the command's type, the
        // same 10010 that the batching test sees for a delete.
        EXPECT_EQ(e.reason(), "Unacked command result recieved: 10010");
    }
}

// The command being filled belongs to the thread that forwards: a second thread that forwards, hands over or
// waits is caught by the thread checks of a test build.
TEST_F(StorageForwarderTest, ASecondForwardingThreadIsCaught) {
    if (!platform::threadcheck::kEnabled) GTEST_SKIP() << "thread checks are not compiled into this build";
    testsupport::RecordedThreadChecks checks;
    ASSERT_TRUE(forwarder->forwardUpdate(ZDRIdent32::make(1), bytes("x"), a, 1, false));
    // Joining at once keeps the two threads from ever running in the forwarder together, so it is
    // the change of thread that trips the check and not a chance overlap.
    std::thread([&] { forwarder->forwardDelete(ZDRIdent32::make(2), a, 1); }).join();
    // The violation is only recorded: both commands still go through, and the wait succeeds.
    EXPECT_TRUE(forwarder->awaitCommandsDone(std::chrono::milliseconds(50)));
    ASSERT_FALSE(checks.rules().empty());
    EXPECT_EQ(checks.rules().front(), "sequence readerSequence_");
}

}  // namespace

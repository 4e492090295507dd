#pragma once
#include <gtest/gtest.h>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "StorageTestSupport.h"
#include "support/DataText.h"
#include "engine/core/ZDRCorePathConfig.h"
#include "engine/core/ZDRResource.h"
#include "engine/actors/ZDRActor.h"
#include "engine/storage/ZDRStorageCommand.h"
#include "foundation/ZDRIdent.h"

namespace storagetest {

// The delegate of a single-delegate store in tests: collects what comes back.
class Collector : public platform::Object, public ZDRActorProtocol {
public:
    void send(std::shared_ptr<ZDRMessage> message) override {
        std::lock_guard<std::mutex> lock(mutex_);
        results_.push_back(std::dynamic_pointer_cast<ZDRCommand>(message));
        cv_.notify_all();
    }
    // The next result, or null after the wait: a test that fails, never one that hangs. 30 s, because a store
    // thread may get little CPU while a full test run loads the machine; an answer that comes never waits.
    std::shared_ptr<ZDRCommand> next(std::chrono::milliseconds wait = std::chrono::seconds(30)) {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!cv_.wait_for(lock, wait, [&] { return !results_.empty(); })) return nullptr;
        auto result = results_.front();
        results_.pop_front();
        return result;
    }
    void clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        results_.clear();
    }
    size_t pending() {
        std::lock_guard<std::mutex> lock(mutex_);
        return results_.size();
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<std::shared_ptr<ZDRCommand>> results_;
};

// Stand-in for the main store: new work sent to it (the meta store's prune deletions) and results coming back
// to it are both recorded.
class FakeMainStore : public ZDRMultiDelegateActor {
public:
    FakeMainStore() : ZDRMultiDelegateActor("FakeMain", 1) {}
    Collector requests, results;

protected:
    void process(const std::shared_ptr<ZDRMessage>& message) override {
        auto command = std::dynamic_pointer_cast<ZDRCommand>(message);
        if (command && command->isAcked()) results.send(message);
        else requests.send(message);
    }
};

inline ZDRResourcePtr makeResource(uint32_t id, const ZDRIdentClass& keyClass, int32_t storageType, uint32_t storeId,
                                   std::optional<std::vector<ZDRStorageSizeLimit>> limits = std::nullopt,
                                   std::function<void(ZDRResource&)> setUp = {},
                                   ZDRValueClassPtr valueClass = ZDRValueClass::data()) {
    auto descriptor = std::make_shared<const ZDRStorageDescriptor>(storageType, storeId, std::move(limits));
    auto resource =
        std::make_shared<ZDRResource>(id, "r" + std::to_string(id), keyClass, descriptor, std::move(valueClass));
    if (setUp) setUp(*resource);
    return resource;
}

// Keys of the two kinds the stores keep: a plain text key and an image's identifier.
inline ZDRIdentPtr ident(const std::string& s) { return ZDRIdent::make(s); }
inline ZDRIdentPtr image(const std::string& s) { return ZDRIdent32WithArgs::withIdentifier(s); }

using testsupport::bytes;
using testsupport::text;

// What the tests of one store driven alone share: a store over a temporary directory, started before and
// stopped after every test, and the commands they send most. A subclass makes the store and tells how a
// command travels to it and back.
template <class Store>
class SingleStoreTest : public ::testing::Test {
protected:
    explicit SingleStoreTest(uint32_t domainId) : domainId_(domainId) {}
    void SetUp() override { start(); }
    void TearDown() override { stop(); }
    virtual void start() = 0;
    void stop() {
        if (!store) return;
        auto gone = store->destructionSignal();
        store->quit();
        store.reset();
        ASSERT_TRUE(gone->waitFor(std::chrono::seconds(5)));  // files and databases closed
    }

    // Sends the command to the store and waits until it has come back.
    virtual void exchange(const std::shared_ptr<ZDRCommand>& command) = 0;
    template <class C>
    std::shared_ptr<C> run(std::shared_ptr<C> command) {
        exchange(command);
        return command;
    }
    std::optional<std::string> get(const ZDRResourcePtr& r, ZDRIdentPtr key) {
        auto c = run(std::make_shared<ZDRStorageCommandLoad>(std::move(key), domainId_, r));
        if (!c->isAckedOK()) return std::nullopt;
        return text(c->data());
    }
    std::vector<std::string> allKeys(const ZDRResourcePtr& r) {
        auto c = run(std::make_shared<ZDRStorageCommandLoadAllKeys>(domainId_, r));
        std::vector<std::string> ids;
        for (auto& k : c->keys()) ids.push_back(k->identifier());
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    TempDir dir;
    std::shared_ptr<ZDRCorePathConfig> paths = std::make_shared<ZDRCorePathConfig>(dir.path());
    std::shared_ptr<Store> store;

private:
    const uint32_t domainId_;
};

}  // namespace storagetest

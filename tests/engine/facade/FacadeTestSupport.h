/*
 * Supplies what the storage facade tests run on: a text record, a delegate that records results,
 * an HTTP server with programmable answers, and an engine that builds a storage over temporary
 * directories. A test registers resources in the engine's configuration, starts the storage and
 * waits for events. Recorder and server are used from several threads, so each guards its state
 * with a mutex and wakes waiting tests through a condition variable. Gates in the server hold an
 * answer back while a test acts on the pending request.
 */
#pragma once
#include <httplib.h>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/ZDRCoreConfig.h"
#include "engine/core/ZDRResource.h"
#include "engine/storage/ZDRStorage.h"
#include "engine/storage/ZDRStore.h"
#include "foundation/ZDRGenericStreamWriter.h"
#include "foundation/ZDRReader.h"
#include "foundation/ZDRWriter.h"
#include "platform/Clock.h"
#include "platform/Directories.h"
#include "platform/Log.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"
#include "support/Waiting.h"

namespace facadetest {

using namespace std::chrono_literals;

constexpr uint32_t kDomain = 5;
constexpr auto kWait = 5s;  // a failing test gives up here; passing ones never wait for it

using testsupport::eventually;  // gives up after kWait
// A fresh platform data directory (documents, caches) while it lives.
using TempHome = testsupport::TempDataDirectory;

// The record of the tests: one text with a 4-byte length.
class TextRecord : public ZDRSerializable {
public:
    explicit TextRecord(std::string text) : text(std::move(text)) {}
    // An absent string is read as empty text.
    explicit TextRecord(ZDRReader& reader) : text(reader.copyString().value_or("")) {}
    void writeToWriter(ZDRWriter& writer) const override { writer.writeNSString(text); }
    std::string text;
};

inline ZDRValueClassPtr textClass() {
    // Built once and shared, so resources made here refer to the same class object.
    static const auto clazz = ZDRValueClass::of<TextRecord>("TextRecord");
    return clazz;
}

// The record bytes of a text, as a server sends them.
inline std::string recordBytes(const std::string& text) {
    // Goes through the record's own write method, so a served body and a written record have the
    // same layout.
    ZDRNSMutableDataWriter writer;
    TextRecord(text).writeToWriter(writer);
    return std::string(writer.data().begin(), writer.data().end());
}

inline std::string textOf(const ZDRObjectPtr& object) {
    auto record = std::dynamic_pointer_cast<TextRecord>(object);
    return record ? record->text : std::string("<none>");
}

inline std::shared_ptr<ZDRResource> makeResource(uint32_t id, int32_t storageType = ZDRStorageDescriptor::kStorageTypeKeyValue,
                                                 const ZDRIdentClass& keyClass = ZDRIdent32::keyClass(),
                                                 bool stored = true) {
    // The store id equals the resource id, so resources with different ids never share a store.
    // With stored false the descriptor is null.
    auto descriptor = stored ? std::make_shared<const ZDRStorageDescriptor>(storageType, id) : nullptr;
    return std::make_shared<ZDRResource>(id, "R" + std::to_string(id), keyClass, descriptor, textClass());
}

// One result as the delegate got it.
struct Event {
    // Tells which delegate method was called, such as "loaded" or "storeFailed". Fields that
    // method does not supply keep their defaults.
    std::string kind;
    uint32_t resourceId = 0, domainId = 0;
    ZDRIdentPtr key;
    std::string text;  // the loaded object's text
    bool followUp = false;
    platform::ErrorPtr error;
    std::map<std::string, std::string> objects;  // bulk and all: key -> text
    std::vector<std::string> keys;                // follow-up keys, stored or deleted keys
    std::map<std::string, long> keyErrors;       // key -> error code
    float progress = 0;
    uint32_t loaded = 0, total = 0;
    ZDRResourceState state;
    ZDRRecipient recipient;
};

// Collects what the storage reports. takeFailures: whether it takes (answers true for) failed results.
class Recorder : public ZDRResourcesDelegate {
public:
    explicit Recorder(bool takeFailures = true) : takeFailures_(takeFailures) {}

    // Waits until at least n events have come; false after kWait.
    bool waitFor(size_t n) {
        // Counts events since construction, not since the last wait: after two events have been
        // awaited, the next one needs waitFor(3).
        std::unique_lock lock(mutex_);
        return cv_.wait_for(lock, kWait, [&] { return events_.size() >= n; });
    }
    std::vector<Event> events() {
        // Returns a copy made under the lock, so a test can look through it while further events
        // are added.
        std::lock_guard lock(mutex_);
        return events_;
    }
    size_t count() {
        std::lock_guard lock(mutex_);
        return events_.size();
    }
    // Runs on "StoreMain" inside resourceLoaded (before the event is recorded).
    std::function<void()> onLoaded;

    bool resourceLoaded(uint32_t r, uint32_t d, const ZDRIdentPtr& key, const ZDRObjectPtr& object, bool followUp,
                        const ZDRRecipient& recipient) override {
        // Called without holding the mutex, so the hook may itself use count() or events(). It is
        // also read without a lock and has to be set before a load can finish.
        if (onLoaded) onLoaded();
        Event e = make("loaded", r, d, key, recipient);
        e.text = textOf(object);
        e.followUp = followUp;
        return add(std::move(e));
    }
    bool resourceLoadFailed(uint32_t r, uint32_t d, const ZDRIdentPtr& key, const platform::ErrorPtr& error,
                            const ZDRRecipient& recipient) override {
        Event e = make("loadFailed", r, d, key, recipient);
        e.error = error;
        // The order matters: with takeFailures_ in front, a false value would skip add and the
        // event would be lost.
        return add(std::move(e)) && takeFailures_;
    }
    bool resourceLoadCancelled(uint32_t r, uint32_t d, const ZDRIdentPtr& key, const ZDRRecipient& recipient) override {
        return add(make("cancelled", r, d, key, recipient));
    }
    bool resourceLoadCancelFailed(uint32_t r, uint32_t d, const ZDRIdentPtr& key, const platform::ErrorPtr&,
                                  const ZDRRecipient& recipient) override {
        // The error is dropped, and the answer is true whatever takeFailures says.
        return add(make("cancelFailed", r, d, key, recipient));
    }
    bool resourceLoadProgress(uint32_t r, uint32_t d, const ZDRIdentPtr& key, float progress, uint32_t loaded,
                              uint32_t total, const ZDRRecipient& recipient) override {
        Event e = make("progress", r, d, key, recipient);
        e.progress = progress;
        e.loaded = loaded;
        e.total = total;
        return add(std::move(e));
    }
    bool resourceLoadedBulk(uint32_t r, uint32_t d, const ZDRObjectsByKey& objects,
                            const std::vector<ZDRIdentPtr>& followUps, const ZDRErrorByKey& keyErrors,
                            const ZDRRecipient& recipient) override {
        Event e = make("bulk", r, d, nullptr, recipient);
        for (const auto& [key, object] : objects) e.objects[key->identifier()] = textOf(object);
        for (const auto& key : followUps) e.keys.push_back(key->identifier());
        // A null error is recorded as code 0 instead of being dereferenced.
        for (const auto& [key, error] : keyErrors) e.keyErrors[key->identifier()] = error ? error->code() : 0;
        return add(std::move(e));
    }
    bool resourceLoadedAll(uint32_t r, uint32_t d, const ZDRObjectsByKey& objects, const ZDRRecipient& recipient) override {
        Event e = make("all", r, d, nullptr, recipient);
        for (const auto& [key, object] : objects) e.objects[key->identifier()] = textOf(object);
        return add(std::move(e));
    }
    bool resourceStored(uint32_t r, uint32_t d, const ZDRIdentPtr& key, const ZDRRecipient& recipient) override {
        return add(make("stored", r, d, key, recipient));
    }
    bool resourceStoreFailed(uint32_t r, uint32_t d, const ZDRIdentPtr& key, const platform::ErrorPtr& error,
                             const ZDRRecipient& recipient) override {
        Event e = make("storeFailed", r, d, key, recipient);
        e.error = error;
        return add(std::move(e)) && takeFailures_;
    }
    bool resourceDeleted(uint32_t r, uint32_t d, const ZDRIdentPtr& key, const ZDRRecipient& recipient) override {
        return add(make("deleted", r, d, key, recipient));
    }
    bool resourceDeleteFailed(uint32_t r, uint32_t d, const ZDRIdentPtr& key, const platform::ErrorPtr& error,
                              const ZDRRecipient& recipient) override {
        Event e = make("deleteFailed", r, d, key, recipient);
        e.error = error;
        return add(std::move(e)) && takeFailures_;
    }
    bool resourceLoadedState(uint32_t r, uint32_t d, const ZDRIdentPtr& key, const ZDRResourceState& state,
                             const ZDRRecipient& recipient) override {
        Event e = make("state", r, d, key, recipient);
        e.state = state;
        return add(std::move(e));
    }

private:
    // Fills in what the delegate methods have in common; they set their own fields before add
    // makes the event visible to other threads.
    static Event make(std::string kind, uint32_t r, uint32_t d, const ZDRIdentPtr& key, const ZDRRecipient& recipient) {
        Event e;
        e.kind = std::move(kind);
        e.resourceId = r;
        e.domainId = d;
        e.key = key;
        e.recipient = recipient;
        return e;
    }
    bool add(Event e) {
        {
            // The lock ends before the notification, so a woken test does not run straight into a
            // held mutex. The result is always true, and the delegate methods build their answer
            // on it.
            std::lock_guard lock(mutex_);
            events_.push_back(std::move(e));
        }
        cv_.notify_all();
        return true;
    }
    const bool takeFailures_;
    std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<Event> events_;
};

// The shop's resource server on 127.0.0.1 with a free port. Answers are set per path; a gated answer waits
// until it is opened (or the server goes), so that tests can hold fetches in flight.
class ResourceServer {
public:
    struct Reply {
        // The chunked flag is not among the parameters and has to be set on the finished object.
        Reply(int status = 200, std::string contentType = "application/octet-stream", std::string body = {},
              std::string gate = {}, size_t cutAfter = 0)
            : status(status), contentType(std::move(contentType)), body(std::move(body)), gate(std::move(gate)),
              cutAfter(cutAfter) {}
        int status = 200;
        std::string contentType = "application/octet-stream";
        std::string body;
        std::string gate;  // not empty: the answer waits until this gate (or every gate) is opened
        size_t cutAfter = 0;  // > 0: announce the whole body, send this many bytes, then close
        bool chunked = false;  // sent in chunks, its length not announced
    };

    ResourceServer() {
        server_.Get(R"(/.*)", [this](const httplib::Request& request, httplib::Response& response) {
            answer(request, response);
        });
        server_.Post(R"(/.*)", [this](const httplib::Request& request, httplib::Response& response) {
            answer(request, response);
        });
        // Binding comes before the thread starts, so port_ is fixed before base() can be called
        // and needs no lock.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // Waits for the listener in steps of 1 ms, at most 5000 of them, so that a test does not
        // send its first request too early.
        for (int i = 0; i < 5000 && !server_.is_running(); ++i) std::this_thread::sleep_for(1ms);
    }
    ~ResourceServer() {
        // Has to come first: handlers held at a gate would otherwise delay the join until their
        // own time limit.
        open();
        server_.stop();
        thread_.join();
    }

    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
    void set(const std::string& path, Reply reply) {
        // Replaces the reply for later requests; one already held at a gate goes on with its copy.
        std::lock_guard lock(mutex_);
        replies_[path] = std::move(reply);
    }
    // Lets every gated answer go, now and from now on.
    void open() {
        {
            std::lock_guard lock(mutex_);
            opened_ = true;
        }
        cv_.notify_all();
    }
    void open(const std::string& gate) {
        {
            std::lock_guard lock(mutex_);
            // The name stays in the set, so a gate opened before its request arrives does not hold
            // that request at all.
            openGates_.insert(gate);
        }
        cv_.notify_all();
    }
    std::vector<std::string> requests() {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    std::string lastBody() {
        std::lock_guard lock(mutex_);
        return lastBody_;
    }
    std::string lastAccept() {
        std::lock_guard lock(mutex_);
        return lastAccept_;
    }
    size_t waiting() {
        std::lock_guard lock(mutex_);
        // Counts the requests held right now and falls again as they leave, unlike the request
        // log, which keeps growing.
        return waiting_;
    }
    // Waits until n requests are held at the gate.
    bool waitForWaiting(size_t n) {
        std::unique_lock lock(mutex_);
        return cv_.wait_for(lock, kWait, [&] { return waiting_ >= n; });
    }
    bool waitForRequests(size_t n) {
        std::unique_lock lock(mutex_);
        return cv_.wait_for(lock, kWait, [&] { return requests_.size() >= n; });
    }

private:
    void answer(const httplib::Request& request, httplib::Response& response) {
        Reply reply;
        {
            std::unique_lock lock(mutex_);
            // Logged before the lookup, so requests answered with 404 count as well.
            requests_.push_back(request.path);
            lastBody_ = request.body;
            lastAccept_ = request.get_header_value("Accept");
            cv_.notify_all();
            auto it = replies_.find(request.path);
            if (it == replies_.end()) {
                response.status = 404;
                response.set_content("no such resource", "text/html");
                return;
            }
            // Copied under the lock and used after it, so sending a body does not block other
            // requests or the test.
            reply = it->second;
            if (!reply.gate.empty()) {
                ++waiting_;
                cv_.notify_all();
                // Waiting gives up the mutex, so further requests and open() can get in. After 10
                // s, twice kWait, the answer is sent even if the gate is still closed.
                cv_.wait_for(lock, 10s, [&] { return opened_ || openGates_.count(reply.gate); });
                --waiting_;
            }
        }
        response.status = reply.status;
        if (reply.cutAfter > 0) {
            // Shared ownership is needed because the provider runs after this function has
            // returned and reply is gone.
            auto body = std::make_shared<std::string>(reply.body);
            size_t cut = reply.cutAfter;
            // Announces the full size, then breaks off. With a body of 1000 and cutAfter 300, the
            // first call sends 300 bytes and the next, at offset 300, returns false. cutAfter must
            // not exceed the body size, as the write goes by it alone. This branch takes
            // precedence over chunked.
            response.set_content_provider(body->size(), reply.contentType,
                                          [body, cut](size_t offset, size_t, httplib::DataSink& sink) {
                                              if (offset >= cut) return false;
                                              sink.write(body->data() + offset, cut - offset);
                                              return true;
                                          });
            return;
        }
        if (reply.chunked) {
            auto body = std::make_shared<std::string>(reply.body);
            // Sends at most 512 bytes per call and then signals the end: a body of 1200 goes out
            // as 512, 512 and 176.
            response.set_chunked_content_provider(reply.contentType, [body](size_t offset, httplib::DataSink& sink) {
                if (offset >= body->size()) {
                    sink.done();
                    return true;
                }
                sink.write(body->data() + offset, std::min<size_t>(512, body->size() - offset));
                return true;
            });
            return;
        }
        response.set_content(reply.body, reply.contentType);
    }

    httplib::Server server_;
    std::thread thread_;
    int port_ = -1;
    // Guards the replies, the request log, the last body and Accept header, the waiting count and
    // the gates.
    std::mutex mutex_;
    // Held handlers and waiting tests share this condition, hence notify_all: waking a single
    // waiter could pick one whose predicate is still false.
    std::condition_variable cv_;
    std::map<std::string, Reply> replies_;
    std::vector<std::string> requests_;
    std::string lastBody_, lastAccept_;
    size_t waiting_ = 0;
    bool opened_ = false;
    std::set<std::string> openGates_;
};

using testsupport::LogCapture;

// A storage over a temporary data directory. The destructor releases the storage and checks that it and
// every store are gone in bounded time.
class Engine {
public:
    Engine() {
        // Runs after the members are built, so home already exists and the default directory lies
        // inside it.
        config = std::make_shared<ZDRCoreConfig>(0, 1, "", nullptr,
                                                 std::make_shared<ZDRCorePathConfig>(home.path() + "/caches"));
    }
    ~Engine() { shutDown(); }

    // Registers the resources first: registration fills in their URL templates.
    void start() { storage = ZDRStorage::make(config, clock); }
    // Drops the storage; true when it is gone within kWait.
    bool shutDown(bool quitFirst = false) {
        // Nothing was started, or an earlier call has already dropped the storage, so the
        // destructor may follow an explicit shutDown.
        if (!storage) return true;
        if (quitFirst) storage->quit();
        // The signal must be fetched while the storage can still be reached; it is waited on after
        // the reference is dropped.
        auto gone = storage->destructionSignal();
        // Gives up this one reference. If something else still holds the storage, the wait runs
        // out and the result is false.
        storage.reset();
        return gone->waitFor(std::chrono::duration_cast<std::chrono::milliseconds>(kWait));
    }
    std::string storeDir(uint32_t storeId, uint32_t domainId = kDomain) const {
        return config->pathConfig()->storeDirPathForDomain(domainId, storeId);
    }

    // Declared first and so destroyed last: storage and configuration are released before the
    // directory goes.
    TempHome home;
    // The stores' clock: write times and refresh ages follow it.
    std::shared_ptr<platform::ManualClock> clock = std::make_shared<platform::ManualClock>();
    std::shared_ptr<ZDRCoreConfig> config;
    std::shared_ptr<ZDRStorage> storage;
};

}  // namespace facadetest

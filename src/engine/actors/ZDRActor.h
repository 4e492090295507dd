#pragma once
#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <thread>
#include <vector>
#include "engine/actors/ZDRBgRelease.h"
#include "engine/actors/ZDRCommand.h"
#include "engine/actors/ZDRMessageQueue.h"
#include "foundation/ZDRDeallocationMonitor.h"
#include "platform/Object.h"

// Anything that can receive a command: the actors, the blocking sender, the storage facade.
class ZDRActorProtocol {
public:
    virtual ~ZDRActorProtocol() = default;
    virtual void send(std::shared_ptr<ZDRMessage> message) = 0;
};

// An object with a bounded input queue and threads of its own that take messages from the queue one at a
// time and process them.
//
// Actors are made with ZDRActor::create<T>(constructor arguments...), never on the stack: create starts the
// threads, and each thread holds a reference to the actor while it runs, so an actor lives until quit() has
// let its threads end. The last release of an actor with threads is performed on a "bgrelease" thread
// (ZDRBgRelease.h), never on the thread that dropped it; the destructor joins the actor's threads and then
// sets the destruction signal (and tells any ZDRDeallocationMonitor watching the actor).
//
// Subclasses override process(); they may override queueSizeBits(), threadPriority() and willStart() (called
// by create once the actor is owned by its shared_ptr and its queues exist, before the threads start: the
// place to make sub-actors that need weak references to this one). A store, for example:
//
//     class ZDRSomeStore : public ZDRMultiDelegateActor {
//     public:
//         ZDRSomeStore() : ZDRMultiDelegateActor("StoreSome", 1) {}   // public: create() calls it
//     protected:
//         void willStart() override { sub_ = ZDRActor::create<ZDRSubStore>(std::weak_ptr(asActor())); }
//         void process(const std::shared_ptr<ZDRMessage>& m) override { ... ackOK() ...; sendResult(cmd); }
//     };
//     auto store = ZDRActor::create<ZDRSomeStore>();
//     ...
//     auto gone = store->destructionSignal(); store->quit(); store.reset(); gone->wait();
class ZDRActor : public platform::Object,
                 public ZDRActorProtocol,
                 public ZDRBgReleasable,
                 public ZDRAttachable {
public:
    template <class T, class... Args>
    static std::shared_ptr<T> create(Args&&... args) {
        T* raw = new T(std::forward<Args>(args)...);
        std::shared_ptr<T> actor = raw->threadCount() > 0 ? std::shared_ptr<T>(raw, ZDRBgReleaseDeleter{})
                                                          : std::shared_ptr<T>(raw);
        actor->start();
        return actor;
    }

    ~ZDRActor() override;

    // Puts the message on the input queue, whatever its state (a closed queue drops it).
    void send(std::shared_ptr<ZDRMessage> message) override;
    // Sets the quit flag and closes the input queue: a blocked receive returns at once, each thread finishes
    // its current message and ends; messages still queued are released unprocessed.
    virtual void quit();

    virtual uint8_t queueSizeBits() const { return ZDRMessageQueue::kDefaultSizeBits; }
    // Below 0: the threads keep their default priority; 0.0 (lowest) to 1.0 is applied.
    virtual double threadPriority() const { return -1.0; }

    const std::string& name() const { return name_; }
    uint32_t threadCount() const { return threadCount_; }
    bool isQuit() const { return quit_.load(); }
    // True on one of this actor's own threads: the thread's record of the actor it runs (a thread-local
    // variable) is this one. Every synchronous call asks it on its way to the actor; the record is read without
    // touching the actor, which after an idle pause is out of the caches.
    bool isActorThread() const;
    // True on any actor's thread (the engine's store, search and server threads).
    static bool isOnActorThread();
    ZDRMessageQueue& inputQueue() { return *queue_; }

    // This actor as a receiver of commands (shares the actor's ownership).
    std::shared_ptr<ZDRActorProtocol> asActor() {
        return std::shared_ptr<ZDRActorProtocol>(shared_from_this(), static_cast<ZDRActorProtocol*>(this));
    }

protected:
    // With one thread the thread is named as the actor; with more, "<name>_<index>" from 0.
    ZDRActor(std::string name, uint32_t threadCount);

    virtual void willStart() {}
    // The body of each thread.
    virtual void listen();
    // Handles one message; the base raises (a subclass that takes messages must override it).
    virtual void process(const std::shared_ptr<ZDRMessage>& message);
    // An exception escaped process(): the base logs it. Command actors also answer the command (see there).
    virtual void processFailed(const std::shared_ptr<ZDRMessage>& message, const std::exception& e);
    // process() with every exception caught and handed to processFailed().
    void processSafely(const std::shared_ptr<ZDRMessage>& message);

    // Queues are made by start(): the input queue here, more in subclasses.
    virtual void makeQueues();
    std::unique_ptr<ZDRMessageQueue> queue_;

private:
    void start();
    void threadBody(std::string threadName);

    const std::string name_;
    const uint32_t threadCount_;
    std::atomic<bool> quit_{false};
    std::vector<std::thread> threads_;
};

// An actor that takes commands and gets them back acknowledged: acknowledged commands go into a result queue
// (one size bit larger than the input queue) that the actor's threads empty before they take new work.
class ZDRCommandActor : public ZDRActor {
public:
    // Acknowledged commands go to the result queue (and wake the reader), anything else to the input queue.
    void send(std::shared_ptr<ZDRMessage> message) override;
    void quit() override;
    ZDRMessageQueue& resultQueue() { return *resultQueue_; }
    // Whether every message put on the input queue before this call has been processed (its process()
    // returned): the open queue is empty and the actor has finished each message it took from it. Results
    // are not counted.
    bool hasProcessedAllInput() const;

protected:
    using ZDRActor::ZDRActor;
    void listen() override;
    void makeQueues() override;
    // A command whose processing raised is answered not OK (storage error 100100 naming the failure) when it
    // was not acknowledged yet, and handed back with sendResult().
    void processFailed(const std::shared_ptr<ZDRMessage>& message, const std::exception& e) override;
    virtual void sendResult(std::shared_ptr<ZDRCommand> command) = 0;

private:
    std::unique_ptr<ZDRMessageQueue> resultQueue_;
    // Messages of the input queue processed so far.
    std::atomic<uint64_t> inputProcessed_{0};
};

// A command actor that returns each command to whoever pushed itself onto the command's delegate stack. New
// work enters with send(command, sender); send(command) only takes acknowledged commands coming back.
class ZDRMultiDelegateActor : public ZDRCommandActor {
public:
    // Acknowledged commands only; anything else is a programming error (NSInvalidArgumentException).
    void send(std::shared_ptr<ZDRMessage> message) override;
    // send:sender: pushes the sender onto the command's stack, then queues the command for processing.
    void send(std::shared_ptr<ZDRCommand> command, std::shared_ptr<platform::Object> sender);
    // Pops the top delegate and hands the command to it. Popping this actor itself delivers only when
    // shouldSendToOurselves() says so (otherwise the command is dropped); an empty stack, or an entry that
    // cannot take commands, drops it with the warning "Undeliverable command received: <type>|<id>".
    void sendResult(std::shared_ptr<ZDRCommand> command) override;
    virtual bool shouldSendToOurselves() const { return false; }

protected:
    using ZDRCommandActor::ZDRCommandActor;
};

// An actor without result queue that returns every command to its one delegate (not owned). The delegate
// stack is not touched.
class ZDRSingleDelegateActor : public ZDRActor {
public:
    void sendResult(std::shared_ptr<ZDRCommand> command);
    std::shared_ptr<ZDRActorProtocol> delegate() const { return delegate_.lock(); }

protected:
    ZDRSingleDelegateActor(std::string name, uint32_t threadCount, std::weak_ptr<ZDRActorProtocol> delegate)
        : ZDRActor(std::move(name), threadCount), delegate_(std::move(delegate)) {}
    // Like a command actor: an unanswered command is answered not OK (100100) and returned.
    void processFailed(const std::shared_ptr<ZDRMessage>& message, const std::exception& e) override;

private:
    const std::weak_ptr<ZDRActorProtocol> delegate_;
};

/*
 * Runs actors on real threads and checks how commands travel between them, how a blocked sender is
 * answered and on which thread an actor is destroyed. Work is given to an actor as a function; a
 * command remembers its senders on a stack, and each result is handed back to the sender on top.
 * Handlers run on the actors' threads while the test's thread waits through gates, traces and
 * polling. Many handlers capture a test's local variables by reference, so a test has to wait for
 * its actors to be gone before it returns. Actors that hold others are stopped first, from the
 * front of a chain to its back.
 */
#include "engine/actors/ZDRActor.h"
#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <atomic>
#include <fstream>
#include <functional>
#include <set>
#include <thread>
#include "ActorTestSupport.h"
#include "engine/actors/ZDRBlockingSender.h"
#include "engine/core/ZDRStorageError.h"
#include "platform/Exception.h"
#include "platform/Thread.h"
#include "platform/ThreadChecker.h"

using namespace actortest;

namespace {

using CommandPtr = std::shared_ptr<ZDRCommand>;

// A multi-delegate actor whose work is given as a function.
class TestActor : public ZDRMultiDelegateActor {
public:
    using Handler = std::function<void(TestActor&, const CommandPtr&)>;
    // With more than one thread the handler may run on several at the same time, so what it shares
    // has to be atomic, locked or otherwise synchronised.
    TestActor(std::string name, Handler handler, uint32_t threads = 1, bool toOurselves = false)
        : ZDRMultiDelegateActor(std::move(name), threads), handler_(std::move(handler)), toOurselves_(toOurselves) {}
    // Decides whether a result whose way back leads to this same actor is delivered to it again or
    // dropped.
    bool shouldSendToOurselves() const override { return toOurselves_; }
    using ZDRMultiDelegateActor::sendResult;
    // Gives handlers, which get a plain reference, the owning pointer they need to name this actor
    // as the sender of a command.
    std::shared_ptr<platform::Object> self() { return shared_from_this(); }

protected:
    // The cast is unchecked, so these actors may be sent nothing but ZDRCommand objects.
    void process(const std::shared_ptr<ZDRMessage>& message) override {
        handler_(*this, std::static_pointer_cast<ZDRCommand>(message));
    }

private:
    const Handler handler_;
    const bool toOurselves_;
};

// Does the work: acknowledges OK and returns the command.
void work(TestActor& self, const CommandPtr& c) {
    // The acknowledgement has to come first: it is what marks the command as a result. A
    // forwarding actor that got it back without one would take it for new work and send it on
    // again.
    c->ackOK();
    self.sendResult(c);
}

// Passes new work on to the next actor and results back to the previous sender, noting each result.
TestActor::Handler forwardTo(std::shared_ptr<TestActor> next, Trace& trace) {
    // The next actor is captured by value, so this handler keeps it alive for as long as its own
    // actor exists. The trace is captured by reference and has to outlive the actor.
    return [next, &trace](TestActor& self, const CommandPtr& c) {
        // The same command passes here twice: unacknowledged on its way out, when this actor is
        // put down as the sender, and acknowledged on its way back, when it is noted and returned.
        if (c->isAcked()) {
            trace.add(self.name() + ":result");
            self.sendResult(c);
        } else {
            next->send(c, self.self());
        }
    };
}

// A receiver that is no actor thread: notes what comes back.
class Receiver : public platform::Object, public ZDRActorProtocol {
public:
    // Runs on the thread of the actor that answers, while the test's thread reads. The command is
    // stored before its type is noted, so a test that has seen the trace grow finds that command
    // in last().
    void send(std::shared_ptr<ZDRMessage> message) override {
        std::lock_guard lock(mutex_);
        last_ = std::static_pointer_cast<ZDRCommand>(message);
        received.add(std::to_string(message->type()));
    }
    CommandPtr last() {
        std::lock_guard lock(mutex_);
        return last_;
    }
    Trace received;

private:
    std::mutex mutex_;
    CommandPtr last_;
};

class SingleWorker : public ZDRSingleDelegateActor {
public:
    // The delegate is held weakly, so the test has to keep its receiver alive itself.
    SingleWorker(std::weak_ptr<ZDRActorProtocol> delegate) : ZDRSingleDelegateActor("Single", 1, std::move(delegate)) {}

protected:
    void process(const std::shared_ptr<ZDRMessage>& message) override {
        auto c = std::static_pointer_cast<ZDRCommand>(message);
        // Thrown before any acknowledgement, so the answer to this command has to come from the
        // actor's own handling of the exception.
        if (c->type() == 666) throw std::runtime_error("broken record");
        c->ackOK();
        sendResult(c);
    }
};

// Sends a command of the given type and returns it once it has been answered. Each call makes its
// own sender, so several threads may call this for the same actor at once. A command that is
// dropped or refused comes back too, as not OK with an error.
CommandPtr blockingSend(const std::shared_ptr<ZDRMultiDelegateActor>& actor, uint32_t type) {
    auto command = std::make_shared<ZDRCommand>(type);
    auto sender = ZDRActor::create<ZDRBlockingSender>(actor);
    // The test's thread waits for the answer as a caller of the stores' synchronous operations does.
    platform::threadcheck::MainThreadWaitAllowance waiting("ActorTest: the test's thread calls as a store's caller");
    sender->send(command);
    return command;
}

// Stops an actor and waits until it is gone, so no test leaves threads behind.
void stop(std::shared_ptr<ZDRActor>& actor) {
    // The signal is fetched while the actor still exists, because it has to be waited for after
    // the last reference is gone. If something else still holds the actor, such as another actor's
    // forwarding handler, the wait runs out after five seconds and the test fails.
    auto signal = actor->destructionSignal();
    actor->quit();
    actor.reset();
    EXPECT_TRUE(signal->waitFor(5s));
}
template <class T>
void stop(std::shared_ptr<T>& actor) {
    // Moving empties the caller's variable; a copy would leave a second reference there and the
    // actor would not be destroyed. The call below then picks the plain overload, an exact match
    // preferred to the template, so this does not call itself.
    std::shared_ptr<ZDRActor> base = std::move(actor);
    stop(base);
}

}  // namespace

TEST(Actor, KnowsWhetherTheCallingThreadIsAnActors) {
    std::atomic<bool> onActor{false};
    auto actor = ZDRActor::create<TestActor>("Asker", [&](TestActor& self, const CommandPtr& c) {
        onActor = ZDRActor::isOnActorThread();
        work(self, c);
    });
    EXPECT_TRUE(blockingSend(actor, 10000)->isAckedOK());
    EXPECT_TRUE(onActor);
    EXPECT_FALSE(ZDRActor::isOnActorThread());
    // Starts as true so that the check below passes only if the thread really ran and got the
    // answer no.
    bool onPlainThread = true;
    std::thread([&] { onPlainThread = ZDRActor::isOnActorThread(); }).join();
    EXPECT_FALSE(onPlainThread);
    stop(actor);
}

// Each of an actor's threads is its own, another actor's thread and the test's are not (the check that keeps a
// synchronous send from waiting for its own thread).
TEST(Actor, TellsItsOwnThreadsFromOtherActorsThreads) {
    auto other = ZDRActor::create<TestActor>("Other", work);
    std::atomic<int> own{0}, others{0};
    auto actor = ZDRActor::create<TestActor>(
        "TwoThreads",
        [&](TestActor& self, const CommandPtr& c) {
            // The bool counts as 0 or 1, so 20 commands give exactly 20, whichever of the two
            // threads took each of them.
            own += self.isActorThread();
            others += other->isActorThread();
            work(self, c);
        },
        2);
    for (int i = 0; i < 20; ++i) EXPECT_TRUE(blockingSend(actor, 10000)->isAckedOK());
    EXPECT_EQ(own.load(), 20);
    EXPECT_EQ(others.load(), 0);
    EXPECT_FALSE(actor->isActorThread());
    EXPECT_FALSE(other->isActorThread());
    stop(actor);
    stop(other);
}

TEST(Actor, CommandReturnsAlongItsStackThroughSeveralActors) {
    Trace trace;
    auto back = ZDRActor::create<TestActor>("Back", work);
    auto middle = ZDRActor::create<TestActor>("Middle", forwardTo(back, trace));
    auto front = ZDRActor::create<TestActor>("Front", forwardTo(middle, trace));

    auto command = blockingSend(front, 10000);
    EXPECT_TRUE(command->isAckedOK());
    // Every sender pushed on the way out (the blocking sender, Front and Middle) has been popped
    // again on the way back.
    EXPECT_EQ(command->delegateCount(), 0u);
    // Back does the work and notes nothing. Its result goes to Middle first and then to Front, the
    // reverse of the way out.
    EXPECT_EQ(trace.items(), (std::vector<std::string>{"Middle:result", "Front:result"}));

    // Front's handler holds Middle and Middle's holds Back, so stopping them in another order
    // would wait for an actor that is still held.
    stop(front);
    stop(middle);
    stop(back);
}

TEST(Actor, ResultsAreHandledBeforeNewWork) {
    Trace trace;
    Gate gate;
    auto actor = ZDRActor::create<TestActor>("Busy", [&](TestActor&, const CommandPtr& c) {
        trace.add((c->isAcked() ? "result:" : "new:") + std::to_string(c->type()));
        // Command 1 occupies the actor's single thread, so the four commands sent next pile up and
        // their order of handling shows the queue's choice.
        if (c->type() == 1) gate.wait();
    });
    auto sender = std::make_shared<Receiver>();
    actor->send(std::make_shared<ZDRCommand>(1), sender);
    // Command 1 must already be in the handler before more is sent; still queued, it could be
    // overtaken by the results 4 and 5.
    ASSERT_TRUE(eventually([&] { return trace.size() == 1; }));
    actor->send(std::make_shared<ZDRCommand>(2), sender);
    actor->send(std::make_shared<ZDRCommand>(3), sender);
    for (uint32_t type : {4u, 5u}) {
        auto done = std::make_shared<ZDRCommand>(type);
        // Being acknowledged makes this a result, which may be sent without naming a sender.
        done->ackOK();
        actor->send(done);
    }
    gate.open();
    ASSERT_TRUE(eventually([&] { return trace.size() == 5; }));
    // Commands 2 and 3 were sent before 4 and 5 but are handled after them, and within each kind
    // the order of sending is kept.
    EXPECT_EQ(trace.items(), (std::vector<std::string>{"new:1", "result:4", "result:5", "new:2", "new:3"}));
    stop(actor);
}

TEST(Actor, SingleDelegateActorReturnsToItsDelegateWithoutTouchingTheStack) {
    auto receiver = std::make_shared<Receiver>();
    auto actor = ZDRActor::create<SingleWorker>(receiver);
    auto command = std::make_shared<ZDRCommand>(7);
    // An entry on the stack that this kind of actor must leave alone: the count is still 1
    // afterwards, and the answer reaches the delegate given at construction.
    command->pushDelegate(std::make_shared<Receiver>());
    actor->send(command);
    ASSERT_TRUE(eventually([&] { return receiver->received.size() == 1; }));
    EXPECT_TRUE(command->isAckedOK());
    EXPECT_EQ(command->delegateCount(), 1u);

    // A failure while processing is answered not OK, with the storage error naming it.
    actor->send(std::make_shared<ZDRCommand>(666));
    ASSERT_TRUE(eventually([&] { return receiver->received.size() == 2; }));
    auto failed = receiver->last();
    ASSERT_EQ(failed->type(), 666u);
    EXPECT_EQ(failed->error()->domain(), kZDRStorageErrorDomain);
    EXPECT_EQ(failed->error()->code(), kZDRStorageErrorFailure);
    EXPECT_NE(failed->error()->message().find("broken record"), std::string::npos);
    stop(actor);
}

TEST(Actor, UndeliverableAndSelfAddressedResults) {
    Trace trace;
    auto quiet = ZDRActor::create<TestActor>("Quiet", [&](TestActor&, const CommandPtr& c) {
        trace.add("quiet:" + std::to_string(c->type()));
    });
    auto loop = ZDRActor::create<TestActor>(
        "Loop", [&](TestActor&, const CommandPtr& c) { trace.add("loop:" + std::to_string(c->type())); }, 1, true);

    LogCapture log;
    // Acknowledged but with an empty stack, so there is nobody to return it to; the log line names
    // its type and id.
    auto orphan = std::make_shared<ZDRCommand>(10000);
    orphan->ackOK();
    quiet->sendResult(orphan);
    EXPECT_TRUE(log.contains("Undeliverable command received: 10000|" + std::to_string(orphan->id())));

    // Popping itself: dropped without a word, unless the actor sends to itself.
    for (auto& actor : {quiet, loop}) {
        // Each actor gets a command with itself on top of the stack: type 1 for quiet, type 2 for
        // loop. Only loop was built to send to itself, so the trace must end up holding just
        // "loop:2".
        auto c = std::make_shared<ZDRCommand>(actor == quiet ? 1 : 2);
        c->pushDelegate(actor->self());
        c->ackOK();
        actor->sendResult(c);
    }
    ASSERT_TRUE(eventually([&] { return trace.size() == 1; }));
    // Leaves time for a wrongly delivered "quiet:1" to turn up before the trace is compared.
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(trace.items(), std::vector<std::string>{"loop:2"});

    // New work must come with its sender; no command is no work.
    EXPECT_THROW(quiet->send(std::make_shared<ZDRCommand>(3)), platform::Exception);
    EXPECT_THROW(quiet->send(nullptr, quiet->self()), platform::Exception);
    // The queue itself refuses a null command by returning false, where the actor's send throws.
    EXPECT_FALSE(quiet->inputQueue().send(nullptr));
    stop(quiet);
    stop(loop);
}

TEST(Actor, ThreadsAreNamedAfterTheActor) {
    Trace names;
    Gate gate;
    auto shared = ZDRActor::create<TestActor>(
        "StoreFile",
        [&](TestActor&, const CommandPtr&) {
            names.add(platform::Thread::currentName());
            gate.wait();  // keep this thread busy so the other one takes the next command
        },
        2);
    auto solo = ZDRActor::create<TestActor>("StoreMain", [&](TestActor&, const CommandPtr&) {
        names.add(platform::Thread::currentName());
    });
    auto sender = std::make_shared<Receiver>();
    shared->send(std::make_shared<ZDRCommand>(1), sender);
    shared->send(std::make_shared<ZDRCommand>(2), sender);
    ASSERT_TRUE(eventually([&] { return names.size() == 2; }));
    gate.open();
    solo->send(std::make_shared<ZDRCommand>(3), sender);
    ASSERT_TRUE(eventually([&] { return names.size() == 3; }));
    auto items = names.items();
    // Compared as a set because either thread may have taken the first command.
    EXPECT_EQ(std::set<std::string>(items.begin(), items.begin() + 2),
              (std::set<std::string>{"StoreFile_0", "StoreFile_1"}));
    // An actor with a single thread carries the plain name, without a number.
    EXPECT_EQ(items[2], "StoreMain");
    stop(shared);
    stop(solo);
}

namespace {
class HugeQueueActor : public TestActor {
public:
    HugeQueueActor() : TestActor("Huge", work) {}
    // More than creation accepts, so create throws and hands out no actor.
    uint8_t queueSizeBits() const override { return 30; }
};
}  // namespace

TEST(Actor, ImpossibleQueueSizeFailsTheCreation) {
    EXPECT_THROW(ZDRActor::create<HugeQueueActor>(), platform::Exception);
}

namespace {
class LowPriorityActor : public TestActor {
public:
    explicit LowPriorityActor(Handler handler) : TestActor("StoreMeta", std::move(handler)) {}
    double threadPriority() const override { return 0.0; }
};
}  // namespace

TEST(Actor, ThreadPriorityIsAppliedWhenSet) {
    // Niceness runs from -20 to 19, so -100 cannot be mistaken for a value that was really read.
    std::atomic<int> niceness{-100};
    auto actor = ZDRActor::create<LowPriorityActor>([&](TestActor& self, const CommandPtr& c) {
        // On Linux niceness belongs to the single thread, so it is read inside the handler with
        // the calling thread's own id; asked from the test's thread it would tell nothing about
        // the actor.
        niceness = getpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)));
        work(self, c);
    });
    EXPECT_TRUE(blockingSend(actor, 1)->isAckedOK());
    EXPECT_EQ(niceness.load(), 19);  // the lowest
    stop(actor);
}

TEST(BlockingSender, WaitsForTheAnswer) {
    auto actor = ZDRActor::create<TestActor>("Answering", [](TestActor& self, const CommandPtr& c) {
        // A refusal travels back on the command like a success, carrying its error, and wakes the
        // waiting sender just the same.
        if (c->type() == 2) c->ackNOK(makeStorageError(kZDRStorageErrorNotFound, "Resource not found"));
        else c->ackOK();
        self.sendResult(c);
    });
    EXPECT_TRUE(blockingSend(actor, 1)->isAckedOK());
    auto failed = blockingSend(actor, 2);
    EXPECT_EQ(failed->result(), ZDRCommand::kAckedNOK);
    EXPECT_EQ(failed->error()->code(), kZDRStorageErrorNotFound);
    stop(actor);
}

// Every waiting side parked, then woken by what arrives: the back actor by a new command, the front actor
// (a command actor waiting for input) by a result coming back, the blocking sender by its answer.
TEST(BlockingSender, ParkedActorsAndSenderAreWokenByWhatArrives) {
    Gate gate;
    Trace trace;
    auto back = ZDRActor::create<TestActor>("Back", [&](TestActor& self, const CommandPtr& c) {
        gate.wait();
        work(self, c);
    });
    auto front = ZDRActor::create<TestActor>("Front", forwardTo(back, trace));
    // Both actors have to be parked before anything is sent, otherwise the test could pass without
    // a wake-up having taken place.
    ASSERT_TRUE(eventually([&] { return back->inputQueue().parkedReaders() == 1; }));
    ASSERT_TRUE(eventually([&] { return front->inputQueue().parkedReaders() == 1; }));
    std::this_thread::sleep_for(20ms);  // past any spinning

    auto sender = ZDRActor::create<ZDRBlockingSender>(front);
    auto command = std::make_shared<ZDRCommand>(1);
    std::atomic<bool> done{false};
    // The send blocks until the answer arrives, so it needs a thread of its own while this one
    // watches the queues and opens the gate.
    std::thread caller([&] {
        sender->send(command);
        done = true;
    });
    // The command went through the front actor and waits at the back's gate; the others are parked again.
    EXPECT_TRUE(eventually([&] {
        return front->inputQueue().parkedReaders() == 1 && sender->inputQueue().parkedReaders() == 1;
    }));
    std::this_thread::sleep_for(20ms);
    // With the back actor held at its gate there is no answer yet, so the caller must still be
    // blocked.
    EXPECT_FALSE(done.load());
    gate.open();
    EXPECT_TRUE(eventually([&] { return done.load(); }));
    if (!done) front->quit();  // the sender then learns that its command was dropped
    caller.join();
    EXPECT_TRUE(command->isAckedOK());
    EXPECT_EQ(trace.items(), std::vector<std::string>{"Front:result"});
    stop(front);
    stop(back);
}

TEST(BlockingSender, DroppedCommandsWakeTheSenderWithAStorageError) {
    Gate gate;
    auto actor = ZDRActor::create<TestActor>("Dropping", [&](TestActor& self, const CommandPtr& c) {
        switch (c->type()) {
            case 1: gate.wait(); break;                               // keeps the thread busy
            case 2: c->popDelegate(); break;                          // loses the way back
            case 3: throw std::runtime_error("disk on fire");         // fails
            // The actor's only thread would wait for an answer that it alone can give. The handler
            // ignores the inner command, so the refusal can reach the outer one only as an
            // exception leaving this call, which is then answered as in case 3.
            case 4: blockingSend(std::static_pointer_cast<ZDRMultiDelegateActor>(self.self()), 9); break;
        }
    });
    struct Case {
        uint32_t type;
        const char* messagePart;
    } cases[] = {{2, "dropped"}, {3, "disk on fire"}, {4, "would wait for itself"}};
    // Each of these handlers returns or throws without acknowledging, yet the caller has to come
    // back with a storage error whose message tells the cause.
    for (const auto& c : cases) {
        auto command = blockingSend(actor, c.type);
        EXPECT_EQ(command->result(), ZDRCommand::kAckedNOK) << c.type;
        ASSERT_NE(command->error(), nullptr) << c.type;
        EXPECT_EQ(command->error()->domain(), kZDRStorageErrorDomain);
        EXPECT_EQ(command->error()->code(), kZDRStorageErrorFailure);
        EXPECT_NE(command->error()->message().find(c.messagePart), std::string::npos) << command->error()->message();
    }

    // The actor quits while the command waits in its queue.
    actor->send(std::make_shared<ZDRCommand>(1), std::make_shared<Receiver>());
    std::atomic<bool> done{false};
    CommandPtr queued;
    std::thread caller([&] {
        queued = blockingSend(actor, 5);
        done = true;
    });
    ASSERT_TRUE(eventually([&] { return actor->inputQueue().hasMessage(); }));
    auto signal = actor->destructionSignal();
    // Quitting comes before the gate is opened: the thread is still busy with command 1, so
    // command 5 is caught waiting in the queue. The other way round, the freed thread might take
    // it first.
    actor->quit();
    gate.open();
    EXPECT_TRUE(eventually([&] { return done.load(); }));
    if (done) caller.join();
    else caller.detach();
    ASSERT_TRUE(queued);
    EXPECT_EQ(queued->error()->code(), kZDRStorageErrorFailure);

    // Sending to an actor that has quit answers at once.
    EXPECT_EQ(blockingSend(actor, 6)->error()->code(), kZDRStorageErrorFailure);
    actor.reset();
    EXPECT_TRUE(signal->waitFor(5s));
}

TEST(BlockingSender, EveryCallerReturnsWhenAnActorQuitsUnderLoad) {
    Trace trace;
    auto back = ZDRActor::create<TestActor>("Back", work);
    auto front = ZDRActor::create<TestActor>("Front", forwardTo(back, trace));
    constexpr int kCallers = 4, kCalls = 40;
    std::atomic<int> ok{0}, dropped{0}, other{0}, finished{0};
    std::atomic<bool> backQuit{false};
    // Sorts each answer into OK, storage failure or anything else. The last must stay at zero: a
    // quitting actor may fail a call, but with no other outcome.
    auto call = [&] {
        auto c = blockingSend(front, 1);
        if (c->isAckedOK()) ++ok;
        else if (c->error() && c->error()->code() == kZDRStorageErrorFailure) ++dropped;
        else ++other;
    };
    std::vector<std::thread> callers;
    for (int i = 0; i < kCallers; ++i)
        callers.emplace_back([&] {
            for (int n = 0; n < kCalls; ++n) call();
            // A loaded machine may let every call through before the back quits: one call more after it has.
            if (eventually([&] { return backQuit.load(); }, 20s)) call();
            ++finished;
        });
    // Lets some calls succeed first, so that the back actor quits in the middle of traffic and not
    // before it has begun.
    ASSERT_TRUE(eventually([&] { return ok.load() >= kCallers; }));
    auto backGone = back->destructionSignal();
    back->quit();  // from now on the front's forwards are dropped
    // Gives up the test's own reference only; the front's handler still holds the back actor, so
    // its signal comes after the front has been stopped.
    back.reset();
    // Set after the quit, so the extra call each caller makes once it sees this flag finds the
    // back actor gone. That is what guarantees at least one dropped command, even if all 160 calls
    // of the loops got through.
    backQuit = true;
    ASSERT_TRUE(eventually([&] { return finished.load() == kCallers; }, 20s));
    for (auto& t : callers) t.join();
    EXPECT_EQ(other.load(), 0);
    EXPECT_GT(dropped.load(), 0);
    stop(front);  // its handler holds the back actor
    EXPECT_TRUE(backGone->waitFor(5s));
}

namespace {
// Notes where and when it is destroyed; its destructor may be held at a gate.
struct DestructionInfo {
    std::string threadName;
    std::thread::id threadId;
    std::thread::id actorThread;
    // While closed, it holds the destructor of the actor, which lets a test look at the time
    // between the last release and the end of the destruction.
    Gate hold;
};

class MortalActor : public ZDRMultiDelegateActor {
public:
    MortalActor(std::string name, uint32_t threads, std::shared_ptr<DestructionInfo> info)
        : ZDRMultiDelegateActor(std::move(name), threads), info_(std::move(info)) {}
    // The thread is recorded before waiting at the gate. The base class's destructor runs after
    // this body, so a closed gate holds that part back as well.
    ~MortalActor() override {
        info_->threadName = platform::Thread::currentName();
        info_->threadId = std::this_thread::get_id();
        info_->hold.wait();
    }

protected:
    void process(const std::shared_ptr<ZDRMessage>&) override {
        info_->actorThread = std::this_thread::get_id();
        quit();  // the thread leaves its loop and drops the last reference itself
    }

private:
    // Shared with the test, because what the destructor records is read after the actor is gone.
    std::shared_ptr<DestructionInfo> info_;
};

// Linux lists each thread of the process as a directory with its name in "comm". An entry without
// a readable name, such as a thread that has just ended, is skipped. The kernel cuts names to 15
// characters; "JoinProbe_0" has 11 and is found whole.
std::set<std::string> threadNamesOfProcess() {
    std::set<std::string> names;
    if (DIR* dir = opendir("/proc/self/task")) {
        while (dirent* entry = readdir(dir)) {
            std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
            std::string name;
            if (std::getline(comm, name)) names.insert(name);
        }
        closedir(dir);
    }
    return names;
}
}  // namespace

TEST(BgRelease, ActorDroppedOnItsOwnThreadIsDestroyedOnABgreleaseThread) {
    auto info = std::make_shared<DestructionInfo>();
    // Opened in advance, since this test has no need to hold the destructor.
    info->hold.open();
    auto actor = ZDRActor::create<MortalActor>("Mortal", 1, info);
    auto signal = actor->destructionSignal();
    actor->send(std::make_shared<ZDRCommand>(1), std::make_shared<Receiver>());
    actor.reset();  // the actor's thread now holds the last reference
    ASSERT_TRUE(signal->waitFor(5s));
    EXPECT_EQ(info->threadName, "bgrelease");
    // A thread cannot join itself, so the destruction has to move away from the actor's own
    // thread.
    EXPECT_NE(info->threadId, info->actorThread);
}

TEST(BgRelease, LastReleaseReturnsAtOnceAndDestructionWaitsForTheThreads) {
    auto info = std::make_shared<DestructionInfo>();
    auto actor = ZDRActor::create<MortalActor>("JoinProbe", 2, info);
    auto signal = actor->destructionSignal();
    actor->quit();
    // The threads hold references while they run. Waiting until one is left makes the reset below
    // the last release, on the test's thread.
    ASSERT_TRUE(eventually([&] { return actor.use_count() == 1; }));  // both threads have let go

    // Made while the actor is alive, as it is given a plain pointer that may not be taken from the
    // variable after the reset.
    auto monitor = ZDRDeallocationMonitor::make({actor.get()});
    platform::threadcheck::MainThreadWaitAllowance shuttingDown("BgRelease test: the test's thread shuts the actor down");
    actor.reset();  // returns although the destructor is held
    EXPECT_FALSE(signal->isSignalled());
    EXPECT_EQ(monitor->watchedCount(), 1u);
    info->hold.open();
    ASSERT_TRUE(signal->waitFor(5s));
    EXPECT_TRUE(monitor->awaitAllDeallocated(5s));
    EXPECT_EQ(info->threadName, "bgrelease");
    EXPECT_NE(info->threadId, std::this_thread::get_id());
    auto names = threadNamesOfProcess();
    EXPECT_EQ(names.count("JoinProbe_0") + names.count("JoinProbe_1"), 0u);  // joined before the signal
}

TEST(BgRelease, ReleaseOnABgreleaseThreadHappensAtOnce) {
    std::atomic<bool> inner{false};
    Gate done;
    std::string innerThread;
    performBgRelease([&] {
        EXPECT_TRUE(isBgReleaseThread());
        auto id = std::this_thread::get_id();
        // Already on a bgrelease thread, the inner release must run in place and not be queued. It
        // has therefore finished before the gate opens, and both results can be read after the
        // wait.
        performBgRelease([&, id] {
            inner = std::this_thread::get_id() == id;
            innerThread = platform::Thread::currentName();
        });
        done.open();
    });
    ASSERT_TRUE(done.wait());
    EXPECT_TRUE(inner.load());
    EXPECT_EQ(innerThread, "bgrelease");
    EXPECT_FALSE(isBgReleaseThread());
}

TEST(BgRelease, AnyObjectCanBeReleasedOnABgreleaseThread) {
    // As the storage facade is held: not an actor, but its last release must not run on the dropping thread.
    struct Facade : ZDRBgReleasable {
        explicit Facade(std::string* where) : where_(where) {}
        // Writes through a pointer to the test's string, which is declared before the facade and
        // read after the signal, once the destructor has run.
        ~Facade() override { *where_ = platform::Thread::currentName(); }
        std::string* where_;
    };
    std::string where;
    auto facade = makeBgReleased(new Facade(&where));
    auto signal = facade->destructionSignal();
    // With two holders, the first reset must not start the destruction; the second one does.
    auto second = facade;
    facade.reset();
    EXPECT_FALSE(signal->isSignalled());  // not the last reference
    second.reset();
    ASSERT_TRUE(signal->waitFor(5s));
    EXPECT_EQ(where, "bgrelease");
}

#include "engine/actors/ZDRActor.h"
#include <string>
#include <typeinfo>
#include "engine/actors/ZDRBlockingSender.h"
#include "engine/core/ZDRStorageError.h"
#include "platform/Exception.h"
#include "platform/Log.h"
#include "platform/Thread.h"
#include "platform/ThreadChecker.h"

namespace {
// The actor whose thread this is, for the check that messages are handled on the actor's own threads.
thread_local const ZDRActor* tRunningActor = nullptr;
}  // namespace

ZDRActor::ZDRActor(std::string name, uint32_t threadCount) : name_(std::move(name)), threadCount_(threadCount) {}

ZDRActor::~ZDRActor() {
    // Runs on a "bgrelease" thread: the threads have dropped their references, so they are leaving or gone.
    for (auto& thread : threads_) {
        if (!thread.joinable()) continue;
        if (thread.get_id() == std::this_thread::get_id())
            thread.detach();  // only when no bgrelease thread could be started
        else
            thread.join();
    }
}

void ZDRActor::makeQueues() { queue_ = std::make_unique<ZDRMessageQueue>(queueSizeBits()); }

void ZDRActor::start() {
    makeQueues();
    willStart();
    threads_.reserve(threadCount_);
    for (uint32_t i = 0; i < threadCount_; ++i) {
        std::string threadName = threadCount_ == 1 ? name_ : name_ + "_" + std::to_string(i);
        auto self = std::static_pointer_cast<ZDRActor>(shared_from_this());
        threads_.emplace_back([self = std::move(self), threadName]() mutable {
            self->threadBody(threadName);
            self.reset();  // may be the last reference: the release goes to a "bgrelease" thread
        });
    }
}

void ZDRActor::threadBody(std::string threadName) {
    platform::Thread::setCurrentName(threadName);
    tRunningActor = this;
    if (threadPriority() >= 0.0) platform::Thread::setCurrentPriority(threadPriority());
    try {
        listen();
    } catch (const std::exception& e) {
        SC_LOG_ERR("Actor " + name_ + " stopped: " + e.what());
    } catch (...) {
        SC_LOG_ERR("Actor " + name_ + " stopped by an unknown exception");
    }
    tRunningActor = nullptr;  // the thread ends; a later actor made at this address is not this thread's
}

bool ZDRActor::isActorThread() const { return tRunningActor == this; }

bool ZDRActor::isOnActorThread() { return tRunningActor != nullptr; }

void ZDRActor::send(std::shared_ptr<ZDRMessage> message) { queue_->send(std::move(message)); }

void ZDRActor::quit() {
    quit_.store(true);  // sequentially consistent: a full barrier
    queue_->close();
}

void ZDRActor::listen() {
    while (!quit_.load()) {
        if (auto message = queue_->receive()) processSafely(message);
    }
    queue_->close();
    queue_->drain();
}

void ZDRActor::process(const std::shared_ptr<ZDRMessage>&) {
    throw platform::Exception(platform::kInvalidArgumentException,
                              className() + " (" + name_ + ") does not implement process");
}

void ZDRActor::processFailed(const std::shared_ptr<ZDRMessage>& message, const std::exception& e) {
    SC_LOG_ERR("Actor " + name_ + " failed on message " + std::to_string(message->type()) + "|" +
               std::to_string(message->id()) + ": " + e.what());
}

void ZDRActor::processSafely(const std::shared_ptr<ZDRMessage>& message) {
    SC_ASSERT_THREAD(tRunningActor == this);  // an actor's state belongs to its own threads
    try {
        process(message);
    } catch (const std::exception& e) {
        try {
            processFailed(message, e);
        } catch (const std::exception& again) {
            SC_LOG_ERR("Actor " + name_ + " could not answer a failed message: " + again.what());
        }
    } catch (...) {
        SC_LOG_ERR("Actor " + name_ + " failed on a message with an unknown exception");
    }
}

namespace {
// Answers a command whose processing raised, when nobody has answered it yet.
std::shared_ptr<ZDRCommand> failCommand(const std::string& actorName, const std::shared_ptr<ZDRMessage>& message,
                                        const std::exception& e) {
    auto command = std::dynamic_pointer_cast<ZDRCommand>(message);
    SC_LOG_ERR("Actor " + actorName + " failed on message " + std::to_string(message->type()) + "|" +
               std::to_string(message->id()) + ": " + e.what());
    if (!command || command->isAcked()) return nullptr;
    command->ackNOK(makeStorageError(kZDRStorageErrorFailure, std::string("Command failed: ") + e.what()));
    return command;
}
}  // namespace

// ZDRCommandActor

void ZDRCommandActor::makeQueues() {
    ZDRActor::makeQueues();
    resultQueue_ = std::make_unique<ZDRMessageQueue>(uint8_t(queueSizeBits() + 1));
}

void ZDRCommandActor::send(std::shared_ptr<ZDRMessage> message) {
    auto* command = message ? message->asCommand() : nullptr;
    if (command && command->isAcked()) {
        resultQueue_->send(std::move(message));
        queue_->breakReader();
    } else {
        queue_->send(std::move(message));
    }
}

void ZDRCommandActor::quit() {
    ZDRActor::quit();
    resultQueue_->close();
}

void ZDRCommandActor::listen() {
    // Completed work first: results are taken before any new input.
    while (!isQuit()) {
        while (resultQueue_->hasMessage()) {
            if (auto result = resultQueue_->tryReceive()) processSafely(result);
        }
        if (auto message = queue_->receive()) {
            processSafely(message);
            inputProcessed_.fetch_add(1);
        }
    }
    resultQueue_->close();
    resultQueue_->drain();
    queue_->close();
    queue_->drain();
}

bool ZDRCommandActor::hasProcessedAllInput() const {
    // In this order: a message queued before the look at the queue is among those taken by the time the
    // count is read, and processed once the processed count has caught up with it.
    if (queue_->isClosed() || queue_->hasMessage()) return false;
    const uint64_t taken = queue_->takenCount();
    return inputProcessed_.load() == taken;
}

void ZDRCommandActor::processFailed(const std::shared_ptr<ZDRMessage>& message, const std::exception& e) {
    if (auto command = failCommand(name(), message, e)) sendResult(std::move(command));
}

// ZDRMultiDelegateActor

void ZDRMultiDelegateActor::send(std::shared_ptr<ZDRMessage> message) {
    auto* command = message ? message->asCommand() : nullptr;
    if (!command || !command->isAcked())
        throw platform::Exception(platform::kInvalidArgumentException,
                                  name() + ": send takes acknowledged commands only; new work goes through "
                                           "send(command, sender) (message " +
                                      std::to_string(message ? message->type() : 0) + ")");
    ZDRCommandActor::send(std::move(message));
}

void ZDRMultiDelegateActor::send(std::shared_ptr<ZDRCommand> command, std::shared_ptr<platform::Object> sender) {
    if (!command) throw platform::Exception(platform::kInvalidArgumentException, name() + ": no command to send");
    command->pushDelegate(std::move(sender));
    queue_->send(std::move(command));
}

void ZDRMultiDelegateActor::sendResult(std::shared_ptr<ZDRCommand> command) {
    if (!command) throw platform::Exception(platform::kInvalidArgumentException, name() + ": no command to return");
    bool wasEmpty = command->delegateCount() == 0;
    ZDRCommand::Delegate delegate = command->popDelegate();
    if (delegate.get() == static_cast<platform::Object*>(this)) {
        if (shouldSendToOurselves()) send(std::move(command));
        return;
    }
    // A synchronous caller's sender is the usual receiver on the way back: known by its type record alone.
    std::shared_ptr<ZDRActorProtocol> actor;
    const platform::Object* receiver = delegate.get();
    if (receiver && &typeid(*receiver) == &typeid(ZDRBlockingSender))
        actor = std::static_pointer_cast<ZDRBlockingSender>(delegate);
    else
        actor = std::dynamic_pointer_cast<ZDRActorProtocol>(delegate);
    if (wasEmpty || !actor) {
        SC_LOG_WNG("Undeliverable command received: " + std::to_string(command->type()) + "|" +
                   std::to_string(command->id()));
        return;
    }
    actor->send(std::move(command));
}

// ZDRSingleDelegateActor

void ZDRSingleDelegateActor::sendResult(std::shared_ptr<ZDRCommand> command) {
    if (!command) throw platform::Exception(platform::kInvalidArgumentException, name() + ": no command to return");
    if (auto delegate = delegate_.lock()) {
        delegate->send(std::move(command));
    } else {
        SC_LOG_WNG("Undeliverable command received: " + std::to_string(command->type()) + "|" +
                   std::to_string(command->id()));
    }
}

void ZDRSingleDelegateActor::processFailed(const std::shared_ptr<ZDRMessage>& message, const std::exception& e) {
    if (auto command = failCommand(name(), message, e)) sendResult(std::move(command));
}

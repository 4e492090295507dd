#include "engine/actors/ZDRBlockingSender.h"
#include "engine/core/ZDRStorageError.h"
#include "platform/Exception.h"
#include "platform/Mutex.h"
#include "platform/ThreadChecker.h"

// Holds the command for the runtime. The runtime gets only references that share the flight's ownership, the
// caller keeps its own: when the flight goes, the runtime has let go of the command.
class ZDRBlockingSender::Flight {
public:
    Flight(std::shared_ptr<ZDRCommand> command, std::weak_ptr<ZDRBlockingSender> sender)
        : command_(std::move(command)), sender_(std::move(sender)) {}
    ~Flight() {
        if (auto sender = sender_.lock()) sender->flightEnded(command_.get());
    }
    ZDRCommand* command() const { return command_.get(); }

private:
    const std::shared_ptr<ZDRCommand> command_;
    const std::weak_ptr<ZDRBlockingSender> sender_;
};

ZDRBlockingSender::ZDRBlockingSender(std::weak_ptr<ZDRMultiDelegateActor> actor)
    : ZDRActor("BlockingSender", 0), actor_(std::move(actor)) {}

void ZDRBlockingSender::send(std::shared_ptr<ZDRMessage> message) {
    auto* asCommand = message ? message->asCommand() : nullptr;
    std::shared_ptr<ZDRCommand> command(message, asCommand);
    if (!asCommand)
        throw platform::Exception(platform::kInvalidArgumentException, "BlockingSender sends commands only");
    if (command->isAcked()) {
        // The answer, on the answering actor's thread. Only the command waited for: a copy made to fetch a
        // fresher object returns along the same route, after the call it belongs to may have ended; queued,
        // it would be taken for a later call's answer, and such answers could fill the queue.
        {
            platform::MutexLock lock(mutex_);
            if (command.get() != awaited_) return;
        }
        queue_->send(std::move(message));
        return;
    }
    message.reset();

    auto actor = actor_.lock();
    if (!actor) {
        command->ackNOK(makeStorageError(kZDRStorageErrorFailure, "Command not sent: the actor is gone"));
        return;
    }
    if (actor->isActorThread())
        throw platform::Exception(platform::kInternalInconsistencyException,
                                  "Synchronous send on a thread of the answering actor " + actor->name() +
                                      " would wait for itself");
    SC_ASSERT_MAY_WAIT();  // the caller is parked until the actor answers
    {
        platform::MutexLock lock(mutex_);
        awaited_ = command.get();
        dropped_ = false;
    }
    {
        // One share of this sender for both: the flight's weak reference and the delegate stack's entry.
        auto self = std::static_pointer_cast<ZDRBlockingSender>(shared_from_this());
        auto flight = std::make_shared<Flight>(command, self);
        std::shared_ptr<ZDRCommand> inFlight(flight, flight->command());
        flight.reset();
        actor->send(std::move(inFlight), std::move(self));
    }
    actor.reset();

    bool answered = false, dropped = false;
    while (!answered && !dropped) {
        auto answer = queue_->receive();  // none after breakReader: look at the drop flag
        // A second answer of an earlier call's command, queued before that call took its first.
        if (answer && answer.get() != static_cast<ZDRMessage*>(command.get())) continue;
        platform::MutexLock lock(mutex_);
        if (answer) {
            answered = true;
            awaited_ = nullptr;  // so the end of the flight, which may follow right here, is no drop
        }
        dropped = dropped_;
    }
    if (!answered) {
        // Nothing of the runtime refers to the command any more: this thread may write it.
        command->ackNOK(makeStorageError(kZDRStorageErrorFailure, "Command dropped before it was answered"));
    }
}

void ZDRBlockingSender::flightEnded(const ZDRCommand* command) {
    {
        platform::MutexLock lock(mutex_);
        if (command != awaited_) return;  // answered already, or an earlier send
        dropped_ = true;
    }
    queue_->breakReader();
}

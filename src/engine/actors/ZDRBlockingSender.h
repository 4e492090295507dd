#pragma once
#include <memory>
#include "platform/Mutex.h"
#include "engine/actors/ZDRActor.h"

// Sends a command to a multi-delegate actor and parks the calling thread until the command comes back
// acknowledged. Named "BlockingSender"; it has no thread: its input queue is only where the answer arrives.
// The storage facade keeps one per calling thread and main store, for one synchronous call after another.
//
// A command that the runtime drops instead of answering (the actor quit with it queued, it was undeliverable,
// the actor was gone or its queue closed) wakes the sender too: the command is then acknowledged not OK with
// the storage error 100100, so no caller waits for ever. The runtime is considered to have dropped a command
// when it holds no reference to it any more and has not handed it back.
//
// Answers other than the command waited for (a copy's, or one that comes after its call) are dropped.
//
// A blocking send must not be made on a thread of the actor that has to answer it (that thread would wait for
// itself): it raises an Exception (NSInternalInconsistencyException) instead.
class ZDRBlockingSender : public ZDRActor {
public:
    // Made with ZDRActor::create<ZDRBlockingSender>(actor); the actor is not owned.
    explicit ZDRBlockingSender(std::weak_ptr<ZDRMultiDelegateActor> actor);

    // A command that is not acknowledged is sent (this sender pushed onto its stack) and the call returns
    // when it has come back; the caller then reads its result, error and payload. An acknowledged command is
    // the answer coming back (on the answering actor's thread) and wakes the waiting thread.
    void send(std::shared_ptr<ZDRMessage> message) override;
    // Its queue only ever holds the one answer it waits for: a few slots, not the thousands of an actor's,
    // since every thread that calls synchronously has one.
    uint8_t queueSizeBits() const override { return 2; }

private:
    class Flight;
    void flightEnded(const ZDRCommand* command);

    const std::weak_ptr<ZDRMultiDelegateActor> actor_;
    platform::Mutex mutex_;
    const ZDRCommand* awaited_ SC_GUARDED_BY(mutex_) = nullptr;
    bool dropped_ SC_GUARDED_BY(mutex_) = false;
};

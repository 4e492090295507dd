#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include "engine/actors/ZDRMessage.h"
#include "engine/actors/ZDRSpinLock.h"
#include "platform/Error.h"
#include "platform/Object.h"

// A message that carries its own way back: a stack of up to 20 receivers (the delegate stack) onto which each
// sender pushes itself. The actor that does the work acknowledges the command (OK, or not OK with an error)
// and hands it to whoever is on top of the stack (ZDRMultiDelegateActor::sendResult).
//
// A command is handled by one thread at a time; the queues order one thread's writes before the next one's
// reads, so the result fields need no lock. The delegate stack has a lock of its own.
class ZDRCommand : public ZDRMessage {
public:
    static constexpr uint32_t kMaxDelegates = 20;
    // Stack entries: actors (receivers of the command), and whatever else a sender wants back at the end
    // (the storage facade's delegate and final recipient, possibly none).
    using Delegate = std::shared_ptr<platform::Object>;

    enum Result : int32_t { kNotAcked = 0, kAckedOK = 1, kAckedNOK = 2 };

    ZDRCommand* asCommand() noexcept override { return this; }

    explicit ZDRCommand(uint32_t type) : ZDRMessage(type) {}
    ZDRCommand(uint32_t type, int32_t id) : ZDRMessage(type, id) {}
    ~ZDRCommand() override;

    void ackOK() { result_ = kAckedOK; }
    // Not OK with the error (which replaces an earlier one). Commands that carry per-key errors extend it.
    virtual void ackNOK(platform::ErrorPtr error);
    // Back to not acknowledged, without error; the delegate stack stays (to send the command on again).
    void reset();

    int32_t result() const { return result_; }
    bool isAcked() const { return result_ != kNotAcked; }
    bool isAckedOK() const { return result_ == kAckedOK; }
    const platform::ErrorPtr& error() const { return error_; }

    // Pushes a receiver (none is allowed). A 21st push is a programming error: Exception "ZDRCommand".
    void pushDelegate(Delegate delegate);
    // Removes and answers the top entry; none when the stack is empty.
    Delegate popDelegate();
    // The top entry without removing it; none when empty.
    Delegate peekDelegate() const;
    uint32_t delegateCount() const;
    // Pushes this command's entries, bottom first, onto `other`, so that it returns along the same route.
    void pushDelegatesToCommand(ZDRCommand& other) const;

    // Id of the master command this command belongs to; 0 (or below 1) when none.
    int32_t masterCommandId() const { return masterCommandId_; }
    void setMasterCommandId(int32_t id) { masterCommandId_ = id; }

private:
    int32_t result_ = kNotAcked;
    platform::ErrorPtr error_;
    mutable ZDRSpinLock stackLock_;
    std::array<Delegate, kMaxDelegates> delegateStack_;
    uint32_t delegateStackIndex_ = 0;
    int32_t masterCommandId_ = 0;
};

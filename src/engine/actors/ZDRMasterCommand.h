#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include "engine/actors/ZDRCommand.h"

class ZDRMasterCommand;

// Told of every acknowledged sub-command of a master command.
class ZDRMasterCommandDelegate {
public:
    virtual ~ZDRMasterCommandDelegate() = default;
    virtual void masterCommand(ZDRMasterCommand& master, const std::shared_ptr<ZDRCommand>& commandAcked,
                               bool isLast) = 0;
};

// Counts the sub-commands into which an actor has split one piece of work. The in-flight count is the master
// itself plus every sub-command added and not yet acknowledged; the acknowledgement that takes it from 1 to 0
// is reported as the last. The actor keeps the master command under id(), the value it sets as
// masterCommandId on the sub-commands.
class ZDRMasterCommand {
public:
    // The master (the command standing for the whole work) is owned, the delegate is not.
    ZDRMasterCommand(uint32_t type, std::shared_ptr<ZDRCommand> master, std::weak_ptr<ZDRMasterCommandDelegate> delegate);

    int32_t id() const { return master_->id(); }
    uint32_t type() const { return type_; }
    const std::shared_ptr<ZDRCommand>& master() const { return master_; }
    std::shared_ptr<ZDRMasterCommandDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<ZDRMasterCommandDelegate> delegate) { delegate_ = std::move(delegate); }
    uint32_t inFlightCount() const { return inFlightCount_.load(); }

    // One more sub-command in flight (the command itself is not kept).
    void addCommand(const std::shared_ptr<ZDRCommand>& command);
    // One in-flight command less; tells the delegate, with isLast for the one that brings the count to 0.
    // More acknowledgements than commands is a programming error (NSInternalInconsistencyException).
    void commandAcked(const std::shared_ptr<ZDRCommand>& command);

private:
    const uint32_t type_;
    std::atomic<uint32_t> inFlightCount_{1};
    const std::shared_ptr<ZDRCommand> master_;
    std::weak_ptr<ZDRMasterCommandDelegate> delegate_;
};

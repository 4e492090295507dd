/*
 * Counts down outstanding work in one atomic number, so acknowledgements arriving on several
 * threads agree on which was last.
 */
#include "engine/actors/ZDRMasterCommand.h"
#include <string>
#include "platform/Exception.h"

ZDRMasterCommand::ZDRMasterCommand(uint32_t type, std::shared_ptr<ZDRCommand> master,
                                   std::weak_ptr<ZDRMasterCommandDelegate> delegate)
    : type_(type), master_(std::move(master)), delegate_(std::move(delegate)) {
    if (!master_) throw platform::Exception(platform::kInvalidArgumentException, "ZDRMasterCommand needs a master");
}

void ZDRMasterCommand::addCommand(const std::shared_ptr<ZDRCommand>&) { inFlightCount_.fetch_add(1); }

void ZDRMasterCommand::commandAcked(const std::shared_ptr<ZDRCommand>& command) {
    // A failed exchange reloads before, so the zero check sees the fresh count; subtracting from 0
    // would wrap.
    uint32_t before = inFlightCount_.load();
    do {
        if (before == 0)
            throw platform::Exception(platform::kInternalInconsistencyException,
                                      "Master command " + std::to_string(id()) +
                                          " acknowledged more often than commands were added");
    } while (!inFlightCount_.compare_exchange_weak(before, before - 1));
    // With two sub-commands added, before runs 3, 2, 1 and the third call is last. An expired
    // delegate is skipped.
    if (auto delegate = delegate_.lock()) delegate->masterCommand(*this, command, before == 1);
}

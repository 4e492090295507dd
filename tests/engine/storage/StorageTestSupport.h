#pragma once
#include <atomic>
#include <cstdint>
#include <memory>

#include "support/Shell.h"
#include "support/TempDir.h"
#include "engine/storage/ZDRHashDatabase.h"

namespace storagetest {

using testsupport::haveTool;
using testsupport::run;
using testsupport::TempDir;

// The clock of the check for a store file deleted or cut short while open (ZDRHashDatabase::fileStateIfDue),
// standing still while this lives: a test moves it past the check's interval where a check is to come. Made before
// any store opens a file and gone after every store closed.
class FileCheckClock {
public:
    FileCheckClock() { *ZDRHashDatabase::fileCheckClockHook() = [now = now_] { return now->load(); }; }
    ~FileCheckClock() { *ZDRHashDatabase::fileCheckClockHook() = nullptr; }
    FileCheckClock(const FileCheckClock&) = delete;
    FileCheckClock& operator=(const FileCheckClock&) = delete;
    void passInterval() { *now_ += ZDRHashDatabase::kFileCheckIntervalMs; }

private:
    std::shared_ptr<std::atomic<int64_t>> now_ = std::make_shared<std::atomic<int64_t>>(0);
};

}  // namespace storagetest

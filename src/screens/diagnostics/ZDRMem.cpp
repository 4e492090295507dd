#include "screens/diagnostics/ZDRMem.h"
#include <algorithm>
#include <iostream>
#include "platform/Mutex.h"
#include <vector>

namespace {

platform::Mutex outputMutex;
std::ostream* output SC_GUARDED_BY(outputMutex) = nullptr;

std::ostream& out() SC_REQUIRES(outputMutex) { return output ? *output : std::cout; }

struct Command {
    const char* call;
    const char* description;
};

struct Group {
    const char* heading;
    std::vector<Command> commands;
};

const std::vector<Group>& groups() {
    static const std::vector<Group> all = {
        {"  STATISTICS:",
         {{"[ZDRMem printTotal]", "Prints total number of allocated instances"},
          {"[ZDRMem printTotalByClass]", "Prints total number of allocated instances by class"},
          {"[ZDRMem resetTotal]", "Resets total count and total by class counts"},
          {"[ZDRMem printLiveTotal]", "Prints number of currently allocated instances"},
          {"[ZDRMem printLiveByClass]", "Prints currently allocated instances by class"}}},
        {"  CURRENT MEMORY:",
         {{"[ZDRMem printMem]", "Prints currently allocated instances"},
          {"[ZDRMem printOlder:<ageSeconds>]", "Prints currently allocated instances older than the specified age"},
          {"[ZDRMem printYounger:<ageSeconds>]",
           "Prints currently allocated instances younger than the specified age"}}},
        {"  SNAPSHOT:",
         {{"[ZDRMem snapshot]", "Creates a snapshot (alloc info only, not the objects themselves)"},
          {"[ZDRMem snapshot:\"<name>\"]", "Creates a named snapshot"},
          {"[ZDRMem printSnapshot]", "Prints content of the last snapshot taken (named or anonymous)"},
          {"[ZDRMem printSnapshot:\"<name>\"]", "Prints content of the specified snapshot"},
          {"[ZDRMem printDiff]", "Prints the diff between current memory and the last snapshot taken (named or anonymous)"},
          {"[ZDRMem printDiffSinceSnapshot:\"<name>\"]", "Prints the diff between now and the specified snapshot"},
          {"[ZDRMem printDiffBetweenSnapshot:\"<name>\" andSnapshot:\"<name>\"]", "Prints the diff between two snapshots"}}},
        {"  STACK:",
         {{"[ZDRMem printStack:<address>]", "Prints the allocation call stack of a live instance"},
          {"[ZDRMem printStack:<address> snapshot:\"<name>\"]",
           "Prints the allocation call stack of an instance from a snapshot"}}},
    };
    return all;
}

}  // namespace

std::string ZDRMem::helpText() {
    size_t longest = 0;
    for (const auto& group : groups())
        for (const auto& command : group.commands) longest = std::max(longest, std::string(command.call).size());
    std::string text;
    bool firstGroup = true;
    for (const auto& group : groups()) {
        std::string heading = group.heading;
        if (!firstGroup && (heading == "  SNAPSHOT:" || heading == "  STACK:")) text += "\n";
        firstGroup = false;
        text += heading + "\n";
        for (const auto& command : group.commands) {
            std::string call = command.call;
            text += call + std::string(longest + 4 - call.size(), ' ') + "- " + command.description + "\n";
        }
    }
    return text;
}

void ZDRMem::setOutput(std::ostream* stream) {
    platform::MutexLock lock(outputMutex);
    output = stream;
}

void ZDRMem::help() {
    platform::MutexLock lock(outputMutex);
    out() << helpText() << std::flush;
}

void ZDRMem::disabled() {
    platform::MutexLock lock(outputMutex);
    out() << "ZDRMem disabled. Recompile with ZDRMemLevel > 0.\n" << std::flush;
}

void ZDRMem::printTotal() { disabled(); }
void ZDRMem::printTotalByClass() { disabled(); }
void ZDRMem::resetTotal() { disabled(); }
void ZDRMem::printLiveTotal() { disabled(); }
void ZDRMem::printLiveByClass() { disabled(); }
void ZDRMem::printMem() { disabled(); }
void ZDRMem::printOlder(double) { disabled(); }
void ZDRMem::printYounger(double) { disabled(); }
void ZDRMem::snapshot() { disabled(); }
void ZDRMem::snapshot(const char*) { disabled(); }
void ZDRMem::printSnapshot() { disabled(); }
void ZDRMem::printSnapshot(const char*) { disabled(); }
void ZDRMem::printDiff() { disabled(); }
void ZDRMem::printDiffSinceSnapshot(const char*) { disabled(); }
void ZDRMem::printDiffBetweenSnapshot(const char*, const char*) { disabled(); }
void ZDRMem::printStack(const void*) { disabled(); }
void ZDRMem::printStack(const void*, const char*) { disabled(); }

/*
 * Records live allocations with their time and call stack, and turns them into counts, listings,
 * snapshots and differences on request. Object hooks and direct pointer reports feed one
 * process-wide tracker, whose mutex guards its tables. A command lets the tracker build its text
 * under that mutex and then writes it under a separate output mutex. A flag kept per thread marks
 * work done for the tracker, so the hooks ignore objects made or destroyed meanwhile. When
 * ZDR_MEM_LEVEL is 0 the tracker is not compiled, and the commands print a notice instead.
 */
#include "screens/diagnostics/ZDRMem.h"
#include <execinfo.h>
#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include "platform/Mutex.h"
#include <vector>
#include "platform/Object.h"

namespace {

// Held for the whole of a write, so texts from two threads do not mix, and setOutput cannot swap
// the stream halfway.
platform::Mutex outputMutex;
// Not owned: a stream set here must stay alive until another one, or null for std::cout, replaces
// it.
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

// Built on the first call, which C++ makes safe against several threads arriving at once. The
// headings also steer the layout, since helpText compares their text.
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

// Set while the thread works for the tracker: what it makes then is the tracker's own and not recorded.
thread_local bool insideTracker = false;

// Sets the flag for one scope and puts the earlier value back, even when an exception leaves the
// scope. Scopes can therefore nest: an inner one that found the flag true leaves it true for the
// outer one.
class InsideTracker {
public:
    InsideTracker() : previous_(insideTracker) { insideTracker = true; }
    ~InsideTracker() { insideTracker = previous_; }
    InsideTracker(const InsideTracker&) = delete;
    InsideTracker& operator=(const InsideTracker&) = delete;

private:
    bool previous_;
};

#if ZDR_MEM_LEVEL > 0

// Deeper stacks are cut: backtrace keeps the innermost frames and leaves out the outer callers.
constexpr int kMaxFrames = 32;
// Seconds from 1970 to the platform's reference date, 2001-01-01.
constexpr double kReferenceDate = 978307200.0;

// Uses the wall clock, so setting the system time shifts the ages that printByAge sees. A Unix
// time of 978307260 gives 60.
double now() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count() - kReferenceDate;
}

// The symbolised call stack; its first frame is this function.
[[gnu::noinline]] std::vector<std::string> callStack() {
    // The function must not be inlined: printStack skips frame 0 on the understanding that it is
    // this function, and would otherwise hide a real caller.
    void* frames[kMaxFrames];
    const int count = backtrace(frames, kMaxFrames);
    std::vector<std::string> lines;
    // The names come in one block from malloc, so they are copied before the single free. If the
    // call fails it returns null, and the stack stays empty.
    if (char** symbols = backtrace_symbols(frames, count)) {
        lines.assign(symbols, symbols + count);
        std::free(symbols);
    }
    return lines;
}

// The attribute lets the compiler check the arguments against the pattern, as it does for printf.
std::string format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* pattern, ...) {
    // A longer text is cut to 511 characters and the terminating zero. This is why listings are
    // joined as strings and only their single lines are formatted here.
    char buffer[512];
    va_list args;
    va_start(args, pattern);
    std::vsnprintf(buffer, sizeof buffer, pattern, args);
    va_end(args);
    return buffer;
}

// One reported allocation. Live table and snapshots share the record by pointer, so it outlives
// the memory it describes, while object may be followed only as long as isLive holds.
struct Allocation {
    const void* ptr = nullptr;
    double time = 0;
    std::string className;
    std::vector<std::string> stack;
    bool isObject = false;
    const platform::Object* object = nullptr;  // read only while the record is live
    bool named = false;                        // the class is the object's own, read while it lived
    uint64_t counted = 0;                      // the counting period its allocation was counted in
};
using AllocationPtr = std::shared_ptr<Allocation>;
// By address, so that listings come in one order; records are shared with the snapshots.
using Instances = std::map<uintptr_t, AllocationPtr>;
using InstancesPtr = std::shared_ptr<const Instances>;

// Integers have a defined order, which a plain comparison of unrelated pointers does not promise.
uintptr_t key(const void* ptr) { return reinterpret_cast<uintptr_t>(ptr); }

// The process-wide tables. Apart from shared, the public methods lock mutex_ themselves, and it is
// not recursive, so they must not call one another. The private helpers expect it to be held
// already.
class Tracker {
public:
    static Tracker& shared() {
        static Tracker* tracker = new Tracker;  // never destroyed: objects are released until the very end
        return *tracker;
    }

    // The class name given here may be provisional: for a record with an object pointer, nameLive
    // asks the object again later and moves the count.
    void allocated(const void* ptr, const char* className, bool isObject, const platform::Object* object) {
        auto record = std::make_shared<Allocation>();
        record->ptr = ptr;
        record->className = className ? className : "";
        record->isObject = isObject;
        record->object = object;
        std::lock_guard lock(mutex_);
        ++totalCount_;
        record->time = now();
        record->stack = callStack();
        record->counted = period_;
        // Assignment replaces a record still standing at this address, as when memory is reused
        // without its release having been reported. A snapshot holding the old record keeps it.
        live_[key(ptr)] = record;
        ++countByClass_[record->className];
    }

    void deallocated(const void* ptr) {
        std::lock_guard lock(mutex_);
        // An unknown address erases nothing. The totals stay, since they count allocations made,
        // not those still alive.
        live_.erase(key(ptr));
    }

    std::string printTotal() {
        std::lock_guard lock(mutex_);
        // The total needs no names, but naming now settles the class counts for objects that may
        // be gone before the next listing.
        nameLive();
        return format("total: %u\n", totalCount_);
    }
    std::string printTotalByClass() {
        std::lock_guard lock(mutex_);
        nameLive();
        std::string text;
        for (const auto& [name, count] : countByClass_) text += format("class: %-40s    count: %8d\n", name.c_str(), count);
        return text;
    }
    void resetTotal() {
        std::lock_guard lock(mutex_);
        // Objects are named before the counts go, so this period's records are settled against the
        // table they were counted in.
        nameLive();
        totalCount_ = 0;
        countByClass_.clear();
        ++period_;
    }
    std::string printLiveTotal() {
        std::lock_guard lock(mutex_);
        nameLive();
        return format("live total: %u\n", unsigned(live_.size()));
    }
    std::string printLiveByClass() {
        std::lock_guard lock(mutex_);
        nameLive();
        std::map<std::string, int> counts;
        for (const auto& [address, record] : live_) ++counts[record->className];
        std::string text;
        for (const auto& [name, count] : counts) text += format("class: %-40s    count: %6d\n", name.c_str(), count);
        return text;
    }
    std::string printMem() {
        std::lock_guard lock(mutex_);
        nameLive();
        return "Instances:\n" + records(live_);
    }
    // Live records made before (older) or at and after (younger) now minus the age.
    std::string printByAge(double ageSeconds, bool older) {
        std::lock_guard lock(mutex_);
        nameLive();
        // With now at 1000 and an age of 60 the limit is 940: a record from 930 is listed as
        // older, one from 940 as younger.
        const double moment = now() - ageSeconds;
        std::string text;
        for (const auto& [address, record] : live_)
            if ((record->time < moment) == older) text += line(*record);
        return text;
    }
    void snapshot(const char* name) {
        std::lock_guard lock(mutex_);
        nameLive();
        // Copies the table but shares the records, so later allocations and releases leave the
        // snapshot's contents alone. A named snapshot also becomes the last one, and taking a name
        // again replaces what it held.
        snapshot_ = std::make_shared<const Instances>(live_);
        if (name) snapshots_[name] = snapshot_;
    }
    std::string printSnapshot(const char* name) {
        std::lock_guard lock(mutex_);
        nameLive();
        // Null selects the last snapshot taken, whether or not it was named; any other value is
        // looked up by name.
        if (!name) return snapshot_ ? "Snapshot instances:\n" + records(*snapshot_) : "No snapshot taken.\n";
        auto found = snapshots_.find(name);
        if (found == snapshots_.end()) return format("No such snapshot: %s\n", name);
        return format("Snapshot \"%s\" instances:\n", name) + records(*found->second);
    }
    std::string printDiff(const char* name) {
        std::lock_guard lock(mutex_);
        nameLive();
        if (!name) return snapshot_ ? "Diff since last snapshot:\n" + difference(*snapshot_, live_) : "No snapshot taken.\n";
        auto found = snapshots_.find(name);
        if (found == snapshots_.end()) return format("No such snapshot: %s\n", name);
        return format("Diff since snapshot \"%s\":\n", name) + difference(*found->second, live_);
    }
    std::string printDiffBetween(const char* first, const char* second) {
        std::lock_guard lock(mutex_);
        nameLive();
        auto a = snapshots_.find(first), b = snapshots_.find(second);
        if (a == snapshots_.end()) return format("No such snapshot: %s\n", first);
        if (b == snapshots_.end()) return format("No such snapshot: %s\n", second);
        return format("Diff between snapshots \"%s\" and \"%s\":\n", first, second) + difference(*a->second, *b->second);
    }
    std::string printStack(const void* address, const char* name) {
        std::lock_guard lock(mutex_);
        nameLive();
        // Points at a table owned by the tracker, which stays valid because mutex_ is held until
        // the return.
        const Instances* set = &live_;
        if (name) {
            auto found = snapshots_.find(name);
            if (found == snapshots_.end()) return format("No such snapshot: %s\n", name);
            set = found->second.get();
        }
        auto found = set->find(key(address));
        if (found == set->end()) return format("No such instance: %p\n", address);
        std::string text = line(*found->second);
        // Starts at 1 to leave out callStack's own frame; an empty stack prints no lines.
        for (size_t i = 1; i < found->second->stack.size(); ++i) text += "stack: " + found->second->stack[i] + "\n";
        return text;
    }

private:
    // Compares the record itself, not just its address. If a snapshot's object was freed and a new
    // one took its place, the address is found but the record differs, so the old object pointer
    // is not followed.
    bool isLive(const Allocation& record) const {
        auto found = live_.find(key(record.ptr));
        return found != live_.end() && found->second.get() == &record;
    }
    // Names every live object by its own class, moving its count there when it was counted in this period.
    void nameLive() {
        for (auto& [address, record] : live_) {
            // Records made by allocatedPtr have no object pointer and keep the name they were
            // given.
            if (record->named || !record->isObject || !record->object) continue;
            // A virtual call made with mutex_ held. Objects it creates would reach the hooks and
            // lock the mutex again on this thread, were insideTracker not set by the callers.
            std::string name = record->object->className();
            record->named = true;
            if (name == record->className) continue;
            // Counts from before a reset are gone from the table, so a record of an older period
            // must not be subtracted. Within the period, renaming one record turns Base 3 and
            // Derived 1 into Base 2 and Derived 2.
            if (record->counted == period_) {
                // A class whose count falls to zero is removed, so that it does not appear as an
                // empty row.
                if (--countByClass_[record->className] <= 0) countByClass_.erase(record->className);
                ++countByClass_[name];
            }
            record->className = std::move(name);
        }
    }
    std::string line(const Allocation& record) const {
        // The count is read through a weak pointer, which adds no owner and so does not change the
        // number shown. An object that no shared_ptr owns shows 0.
        if (isLive(record) && record.isObject && record.object)
            return format("ptr: %p    class: %-35s    retCount: %4d\n", record.ptr, record.className.c_str(),
                          int(record.object->weak_from_this().use_count()));
        // The x takes the same width as a number, so the columns stay aligned.
        return format("ptr: %p    class: %-35s    retCount: %4c\n", record.ptr, record.className.c_str(), 'x');
    }
    std::string records(const Instances& set) const {
        std::string text;
        for (const auto& [address, record] : set) text += line(*record);
        return text;
    }
    // Compares addresses only. With 16 and 32 before and 32 and 48 after, 48 is new and 16
    // deallocated; 32, being in both, is listed under neither heading.
    std::string difference(const Instances& before, const Instances& after) const {
        std::string text = "New instances:\n";
        for (const auto& [address, record] : after)
            if (!before.count(address)) text += line(*record);
        text += "\nDeallocated instances:\n";
        for (const auto& [address, record] : before)
            if (!after.count(address)) text += line(*record);
        return text;
    }

    std::mutex mutex_;
    uint32_t totalCount_ = 0;
    std::map<std::string, int> countByClass_;
    uint64_t period_ = 0;  // counting periods: one more at each reset
    Instances live_;
    InstancesPtr snapshot_;
    std::map<std::string, InstancesPtr> snapshots_;
};

#endif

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
            // Pads the calls to one width so the descriptions line up: with a longest call of 60,
            // a call of 10 characters gets 54 spaces and its dash stands at column 64, counted
            // from 0.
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

// Covers this thread only, and only until work returns or throws. Objects made in work are not
// recorded by the hooks, but allocatedPtr still records what it is given.
void ZDRMem::runInsideTracker(const std::function<void()>& work) {
    InsideTracker inside;
    work();
}

#if ZDR_MEM_LEVEL > 0

namespace {

// Runs a command of the shared tracker as the tracker's own work and prints its text.
void command(const std::function<std::string(Tracker&)>& run) {
    // Set before the tracker is entered, because naming objects there can create others, whose
    // hook would wait for a mutex this thread already holds.
    InsideTracker inside;
    std::string text = run(Tracker::shared());
    // By now the tracker has released its own mutex, so a slow stream does not hold up threads
    // that report allocations, and the two mutexes are not held together.
    std::lock_guard lock(outputMutex);
    out() << text << std::flush;
}

void madeHook(const platform::Object& object) { ZDRMem::customAlloc(object); }
void destroyedHook(const platform::Object& object) { ZDRMem::customDealloc(object); }
// Lives as long as the program, because installHooks hands over its address.
const platform::ObjectLifetimeHooks hooks{&madeHook, &destroyedHook};

}  // namespace

void ZDRMem::printTotal() { command([](Tracker& t) { return t.printTotal(); }); }
void ZDRMem::printTotalByClass() { command([](Tracker& t) { return t.printTotalByClass(); }); }
void ZDRMem::resetTotal() {
    command([](Tracker& t) {
        t.resetTotal();
        // The empty text means that nothing is printed; the stream is only flushed.
        return std::string();
    });
}
void ZDRMem::printLiveTotal() { command([](Tracker& t) { return t.printLiveTotal(); }); }
void ZDRMem::printLiveByClass() { command([](Tracker& t) { return t.printLiveByClass(); }); }
void ZDRMem::printMem() { command([](Tracker& t) { return t.printMem(); }); }
void ZDRMem::printOlder(double age) { command([age](Tracker& t) { return t.printByAge(age, true); }); }
void ZDRMem::printYounger(double age) { command([age](Tracker& t) { return t.printByAge(age, false); }); }
void ZDRMem::snapshot() {
    command([](Tracker& t) {
        t.snapshot(nullptr);
        return std::string();
    });
}
void ZDRMem::snapshot(const char* name) {
    // The bare pointer can be captured because command runs the function before it returns.
    command([name](Tracker& t) {
        // Null must not reach the tracker here, where it stands for a snapshot without a name.
        t.snapshot(name ? name : "");
        return std::string();
    });
}
void ZDRMem::printSnapshot() { command([](Tracker& t) { return t.printSnapshot(nullptr); }); }
void ZDRMem::printSnapshot(const char* name) { command([name](Tracker& t) { return t.printSnapshot(name ? name : ""); }); }
void ZDRMem::printDiff() { command([](Tracker& t) { return t.printDiff(nullptr); }); }
void ZDRMem::printDiffSinceSnapshot(const char* name) {
    command([name](Tracker& t) { return t.printDiff(name ? name : ""); });
}
void ZDRMem::printDiffBetweenSnapshot(const char* first, const char* second) {
    command([first, second](Tracker& t) { return t.printDiffBetween(first ? first : "", second ? second : ""); });
}
void ZDRMem::printStack(const void* address) { command([address](Tracker& t) { return t.printStack(address, nullptr); }); }
void ZDRMem::printStack(const void* address, const char* name) {
    command([address, name](Tracker& t) { return t.printStack(address, name ? name : ""); });
}

// Objects made before this are not in the live table, and their later destruction simply finds
// nothing to erase.
void ZDRMem::installHooks() { platform::setObjectLifetimeHooks(&hooks); }
void ZDRMem::removeHooks() { platform::setObjectLifetimeHooks(nullptr); }

void ZDRMem::customAlloc(const platform::Object& object) {
    // Stops recursion: className and the making of the record may themselves create objects, which
    // would report to this function again.
    if (insideTracker) return;
    InsideTracker inside;
    try {
        const std::string name = object.className();
        Tracker::shared().allocated(&object, name.c_str(), true, &object);
    } catch (...) {
        // A report that fails (out of memory) loses this one record, never the object.
    }
}

void ZDRMem::customDealloc(const platform::Object& object) {
    // An object destroyed during tracker work is passed over, which also avoids locking the
    // tracker's mutex twice on one thread.
    if (insideTracker) return;
    InsideTracker inside;
    try {
        // Once the record is erased, nameLive and line no longer follow the object's pointer, so
        // this has to happen while the object still exists.
        Tracker::shared().deallocated(&object);
    } catch (...) {
    }
}

void ZDRMem::allocatedPtr(const void* ptr, const char* className, bool isObject) {
    InsideTracker inside;
    // The object pointer is null even when isObject is true, so such a record is never asked for
    // its class or its count and prints an x. Unlike the hooks, this ignores an outer tracker
    // scope and lets exceptions through.
    Tracker::shared().allocated(ptr, className, isObject, nullptr);
}

void ZDRMem::deallocatedPtr(const void* ptr) {
    InsideTracker inside;
    Tracker::shared().deallocated(ptr);
}

#else

// The same interface without a tracker, so callers compile unchanged at level 0; arguments are
// ignored.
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
// Nothing is installed at level 0.
void ZDRMem::installHooks() {}
void ZDRMem::removeHooks() {}
// Reached only by a direct call, since installHooks registers nothing at this level.
void ZDRMem::customAlloc(const platform::Object&) { disabled(); }
void ZDRMem::customDealloc(const platform::Object&) { disabled(); }
void ZDRMem::allocatedPtr(const void*, const char*, bool) { disabled(); }
void ZDRMem::deallocatedPtr(const void*) { disabled(); }

#endif

#pragma once
#include <functional>
#include <iosfwd>
#include <string>

namespace platform {
class Object;
}

// The level of the allocation tracker, chosen when it is compiled (-DZDR_MEM_LEVEL=n). The application is built
// with level 0: the tracker is off, no hook is installed, and every command prints only "ZDRMem disabled.
// Recompile with ZDRMemLevel > 0." (help excepted). Above 0 it records every platform object made and destroyed
// while its hooks are installed.
#ifndef ZDR_MEM_LEVEL
#define ZDR_MEM_LEVEL 0
#endif
inline constexpr int ZDRMemLevel = ZDR_MEM_LEVEL;

// The developers' allocation tracker, driven from a debugger console by its commands (static functions named
// as typed there): counts of objects made since a reset, by class, the objects alive now, named snapshots of
// them, the difference between two such sets, and the call stack that made an object. Output goes to the
// process's standard output unless a test puts another stream in place. Any thread.
//
// What it records are the objects of the platform's object base (platform::Object), each known by the address
// of its Object part. Their class is read while they live: an object is made from its base up, so at the moment
// it is recorded it is only an "Object"; the command that first meets it alive names it by its own class (and
// moves its count there). An object made and destroyed between two commands is counted as "Object".
class ZDRMem {
public:
    static void help();

    static void printTotal();
    static void printTotalByClass();
    static void resetTotal();
    static void printLiveTotal();
    static void printLiveByClass();
    static void printMem();
    static void printOlder(double ageSeconds);
    static void printYounger(double ageSeconds);
    static void snapshot();
    static void snapshot(const char* name);
    static void printSnapshot();
    static void printSnapshot(const char* name);
    static void printDiff();
    static void printDiffSinceSnapshot(const char* name);
    static void printDiffBetweenSnapshot(const char* first, const char* second);
    static void printStack(const void* address);
    static void printStack(const void* address, const char* snapshot);

    // The hooks, exchanged with the object base's construction and destruction by installHooks(): each reports
    // to the shared tracker unless the calling thread is inside the tracker already. At level 0 installHooks()
    // does nothing, and a hook called directly prints the disabled line.
    static void installHooks();
    static void removeHooks();
    static void customAlloc(const platform::Object& object);
    static void customDealloc(const platform::Object& object);

    // The recording operations the hooks report to (at level 0 they print the disabled line).
    static void allocatedPtr(const void* ptr, const char* className, bool isObject);
    static void deallocatedPtr(const void* ptr);

    // Runs the work as the tracker's own, as every command does: objects the calling thread makes or destroys
    // meanwhile are not recorded (other threads' are).
    static void runInsideTracker(const std::function<void()>& work);

    // The help listing, as help prints it.
    static std::string helpText();
    // Where the commands print; none restores standard output.
    static void setOutput(std::ostream* out);

private:
    static void disabled();
};

#pragma once
#include <iosfwd>
#include <string>

// The level of the allocation tracker this system is built with. At level 0 the tracker is off: no hook is
// installed, and every command prints only "ZDRMem disabled. Recompile with ZDRMemLevel > 0." (help excepted).
inline constexpr int ZDRMemLevel = 0;

// The developers' allocation tracker, driven from a debugger console by its commands (static functions named
// as typed there). This build carries it at level 0: the commands answer that it is disabled, and help lists
// them all. Output goes to the process's standard output unless a test puts another stream in place. Any thread.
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

    // The help listing, as help prints it.
    static std::string helpText();
    // Where the commands print; none restores standard output.
    static void setOutput(std::ostream* out);

private:
    static void disabled();
};

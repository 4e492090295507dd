// The allocation tracker built at level 1 (test_zdrmem_level1, a program of its own: nothing else carries the
// level): platform objects recorded through the hooks, counts by class, the live objects, snapshots and their
// differences, allocation stacks, and the per-thread flag that keeps the tracker's own work out of the record.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <sstream>
#include <thread>
#include <vector>
#include "platform/Object.h"
#include "screens/diagnostics/ZDRMem.h"

// Runs each tracker command with its output caught in a string stream and compares the whole text,
// so headings, column widths and order are all fixed by the expectations. The fixture connects the
// stream and the hooks before a test and takes them away after it; objects made in between are
// recorded. Expected lines are built from the addresses of the live objects, which differ from run
// to run. The assertion refuses to compile the program at any other level.
static_assert(ZDRMemLevel == 1);

namespace {

// Two empty classes, so that the listings have two names to tell apart.
class Gadget : public platform::Object {};
class Widget : public platform::Object {};

// Builds the line expected for one object. A live object is expected with a count of 1, so it must
// have a single owner when the command runs; a released one shows an x in that column. The address
// is read from the object, so the line has to be built before the release even when live is false.
std::string line(const platform::Object& object, const char* className, bool live = true) {
    char text[256];
    if (live)
        std::snprintf(text, sizeof text, "ptr: %p    class: %-35s    retCount: %4d\n", static_cast<const void*>(&object),
                      className, 1);
    else
        std::snprintf(text, sizeof text, "ptr: %p    class: %-35s    retCount: %4c\n", static_cast<const void*>(&object),
                      className, 'x');
    return text;
}

// Lines in the order the tracker lists them: by address.
std::string inAddressOrder(std::vector<std::pair<const void*, std::string>> lines) {
    // Pairs compare by their first member, the address, so the texts move along with it.
    std::sort(lines.begin(), lines.end());
    std::string text;
    for (const auto& [address, text1] : lines) text += text1;
    return text;
}

class ZDRMemLevelOne : public ::testing::Test {
protected:
    // The total is set to zero for each test, so that a test can expect a count of just the
    // objects it makes.
    void SetUp() override {
        ZDRMem::setOutput(&out);
        ZDRMem::installHooks();
        ZDRMem::resetTotal();
    }
    // The stream is a member and dies with the fixture, so the tracker must not keep pointing at
    // it.
    void TearDown() override {
        ZDRMem::removeHooks();
        ZDRMem::setOutput(nullptr);
    }
    // Empties the stream first, so that the result is the text of this one command.
    std::string run(const std::function<void()>& command) {
        out.str("");
        command();
        return out.str();
    }
    std::ostringstream out;
};

TEST_F(ZDRMemLevelOne, CountsAndListsTheObjectsByClass) {
    auto first = std::make_shared<Gadget>(), second = std::make_shared<Gadget>();
    auto widget = std::make_shared<Widget>();
    EXPECT_EQ(run(ZDRMem::printTotal), "total: 3\n");
    // The printTotal before this line has already met the object alive, so it keeps its class: the
    // total by class below has 2 Gadgets, this one and first.
    second.reset();
    std::make_shared<Gadget>().reset();  // released before any command met it alive
    // Counted by their own class, read while they lived; the one no command met stays an "Object".
    EXPECT_EQ(run(ZDRMem::printTotalByClass), "class: Gadget                                      count:        2\n"
                                              "class: Object                                      count:        1\n"
                                              "class: Widget                                      count:        1\n");
    EXPECT_EQ(run(ZDRMem::printLiveTotal), "live total: 2\n");
    // The live count's column is two characters narrower than the one of the totals above.
    EXPECT_EQ(run(ZDRMem::printLiveByClass), "class: Gadget                                      count:      1\n"
                                             "class: Widget                                      count:      1\n");
    const std::string both = inAddressOrder({{first.get(), line(*first, "Gadget")}, {widget.get(), line(*widget, "Widget")}});
    EXPECT_EQ(run(ZDRMem::printMem), "Instances:\n" + both);
    // Both objects were just made, so the younger list holds them all and the older one is empty;
    // neither command prints a heading.
    EXPECT_EQ(run([] { ZDRMem::printYounger(3600); }), both);
    EXPECT_EQ(run([] { ZDRMem::printOlder(3600); }), "");
    EXPECT_EQ(run(ZDRMem::resetTotal), "");
    EXPECT_EQ(run(ZDRMem::printTotal), "total: 0\n");
    EXPECT_EQ(run(ZDRMem::printLiveTotal), "live total: 2\n");  // a reset keeps the live records
    EXPECT_EQ(run(ZDRMem::help), ZDRMem::helpText());
}

TEST_F(ZDRMemLevelOne, SnapshotsAndTheirDifferences) {
    ZDRMem::snapshot();
    EXPECT_EQ(run(ZDRMem::printDiff), "Diff since last snapshot:\nNew instances:\n\nDeallocated instances:\n");

    auto gone = std::make_shared<Gadget>();
    ZDRMem::snapshot("one");
    auto kept = std::make_shared<Widget>();
    std::make_shared<Gadget>().reset();  // made and released between the snapshots: in neither list
    // Built while the object still exists, for the time after its release.
    const std::string goneLine = line(*gone, "Gadget", false);
    gone.reset();
    ZDRMem::snapshot("two");

    // Snapshot "one" holds only the Gadget and "two" only the Widget, so one object appears in
    // each list.
    EXPECT_EQ(run([] { ZDRMem::printDiffBetweenSnapshot("one", "two"); }),
              "Diff between snapshots \"one\" and \"two\":\nNew instances:\n" + line(*kept, "Widget") +
                  "\nDeallocated instances:\n" + goneLine);
    // A snapshot keeps its records after the objects are gone; the released one is then shown with
    // the x.
    EXPECT_EQ(run([] { ZDRMem::printSnapshot("one"); }), "Snapshot \"one\" instances:\n" + goneLine);
    // Without a name the latest snapshot is meant, here "two". The unnamed one from the start was
    // taken before the Widget existed and could not list it.
    EXPECT_EQ(run([] { ZDRMem::printSnapshot(); }), "Snapshot instances:\n" + line(*kept, "Widget"));
    EXPECT_EQ(run([] { ZDRMem::printDiffSinceSnapshot("two"); }),
              "Diff since snapshot \"two\":\nNew instances:\n\nDeallocated instances:\n");
    // A missing name is reported whether it stands second, as here, or first, as in the next
    // check, and no part of a difference is printed.
    EXPECT_EQ(run([] { ZDRMem::printDiffBetweenSnapshot("one", "three"); }), "No such snapshot: three\n");
    EXPECT_EQ(run([] { ZDRMem::printDiffBetweenSnapshot("four", "one"); }), "No such snapshot: four\n");
    EXPECT_EQ(run([] { ZDRMem::printSnapshot("three"); }), "No such snapshot: three\n");
    EXPECT_EQ(run([] { ZDRMem::printDiffSinceSnapshot("three"); }), "No such snapshot: three\n");
}

TEST_F(ZDRMemLevelOne, PrintsTheStackThatMadeAnObject) {
    auto gadget = std::make_shared<Gadget>();
    // Converted to the base class before it becomes a plain address, because the tracker knows
    // objects by the address of their platform::Object part.
    const void* address = static_cast<const platform::Object*>(gadget.get());
    auto stack = [&](const char* snapshot) {
        std::istringstream text(run([&] { snapshot ? ZDRMem::printStack(address, snapshot) : ZDRMem::printStack(address); }));
        std::vector<std::string> lines;
        for (std::string one; std::getline(text, one);) lines.push_back(one);
        return lines;
    };
    auto live = stack(nullptr);
    ASSERT_GE(live.size(), 2u);
    EXPECT_EQ(live[0] + "\n", line(*gadget, "Gadget"));
    EXPECT_LE(live.size(), 32u);  // the record, then at most 31 of its 32 frames (not the tracker's own)
    // A search for the last occurrence limited to position 0 is a test for "starts with".
    for (size_t i = 1; i < live.size(); ++i) EXPECT_EQ(live[i].rfind("stack: ", 0), 0u) << live[i];

    ZDRMem::snapshot("before");
    const std::string released = line(*gadget, "Gadget", false);
    gadget.reset();
    char missing[64];
    std::snprintf(missing, sizeof missing, "No such instance: %p\n", address);
    // Without a snapshot only live objects are found by address; the snapshot taken before the
    // release still has the record and its frames.
    EXPECT_EQ(run([&] { ZDRMem::printStack(address); }), missing);
    auto kept = stack("before");
    ASSERT_EQ(kept.size(), live.size());
    EXPECT_EQ(kept[0] + "\n", released);
    EXPECT_EQ(run([&] { ZDRMem::printStack(address, "after"); }), "No such snapshot: after\n");
}

TEST_F(ZDRMemLevelOne, TheTrackersOwnWorkIsNotRecordedButOtherThreadsAre) {
    ZDRMem::snapshot();
    std::shared_ptr<Gadget> own;
    std::shared_ptr<Widget> other;
    // The flag belongs to the thread that runs the callback. The Gadget is made on it and goes
    // unrecorded, while the Widget comes from a new thread without the flag and is recorded. The
    // join makes sure that it exists before the callback returns.
    ZDRMem::runInsideTracker([&] {
        own = std::make_shared<Gadget>();
        std::thread([&] { other = std::make_shared<Widget>(); }).join();
    });
    EXPECT_EQ(run(ZDRMem::printDiff), "Diff since last snapshot:\nNew instances:\n" + line(*other, "Widget") +
                                          "\nDeallocated instances:\n");
    // Released inside the tracker too: its record stays as it was.
    ZDRMem::runInsideTracker([&] { other.reset(); });
    // The one counted is the Widget's leftover record; the Gadget, though still alive, was never
    // recorded.
    EXPECT_EQ(run(ZDRMem::printLiveTotal), "live total: 1\n");
}

}  // namespace

/*
 * Checks how messages get their ids, how a command keeps its acknowledgement result and its stack
 * of delegates, and how a master command counts down a group's acknowledgements. The tests call
 * the classes directly on one thread, without a queue. Tagged objects serve as delegates, so that
 * a popped entry can be recognised by its name, and a recorder notes the ids of each group
 * callback for checking afterwards.
 */
#include "engine/actors/ZDRCommand.h"
#include <gtest/gtest.h>
#include "engine/actors/ZDRMasterCommand.h"
#include "platform/Exception.h"

namespace {
class Tag : public platform::Object {
public:
    explicit Tag(std::string n) : name(std::move(n)) {}
    std::string name;
};
std::shared_ptr<Tag> tag(const std::string& n) { return std::make_shared<Tag>(n); }
// The cast is unchecked, so pass only delegates made by tag(), or null.
std::string nameOf(const ZDRCommand::Delegate& d) { return d ? static_cast<Tag&>(*d).name : "<none>"; }
}  // namespace

TEST(Message, IdsCountUpAcrossMessageClasses) {
    ZDRMessage a(1);
    ZDRCommand b(2);
    ZDRMessage c(3);
    // The counter is shared by the whole process and earlier tests may have advanced it, so the
    // first id has only a lower bound and the later ones are compared with it.
    EXPECT_GE(a.id(), 1);
    EXPECT_EQ(b.id(), a.id() + 1);
    EXPECT_EQ(c.id(), a.id() + 2);
    ZDRMessage given(4, -7);  // initWithType:id: leaves the counter alone
    ZDRMessage d(5);
    EXPECT_EQ(given.id(), -7);
    EXPECT_EQ(d.id(), a.id() + 3);
}

// Ids run from 1 to INT32_MAX and then start again at 1, skipping 0: count 2147483648 gives 1, and
// so does 4294967295.
TEST(Message, IdsStayPositiveWhenTheCounterWraps) {
    struct Case {
        uint64_t count;
        int32_t id;
    } cases[] = {{1, 1},
                 {2, 2},
                 {uint64_t(INT32_MAX) - 1, INT32_MAX - 1},
                 {uint64_t(INT32_MAX), INT32_MAX},
                 {uint64_t(INT32_MAX) + 1, 1},
                 {uint64_t(INT32_MAX) + 2, 2},
                 {2 * uint64_t(INT32_MAX), INT32_MAX},
                 {2 * uint64_t(INT32_MAX) + 1, 1},
                 {UINT64_MAX, ZDRMessage::idForCount(UINT64_MAX)}};
    for (const auto& c : cases) EXPECT_EQ(ZDRMessage::idForCount(c.count), c.id) << c.count;
    EXPECT_GE(ZDRMessage::idForCount(UINT64_MAX), 1);
}

TEST(Command, AcknowledgementStates) {
    ZDRCommand c(10000);
    EXPECT_EQ(c.result(), ZDRCommand::kNotAcked);
    EXPECT_FALSE(c.isAcked());
    c.ackOK();
    EXPECT_TRUE(c.isAcked());
    EXPECT_TRUE(c.isAckedOK());
    // A later answer replaces an earlier one: the result goes from OK to NOK, and error 2
    // displaces error 1.
    c.ackNOK(platform::makeError("D", 1));
    c.ackNOK(platform::makeError("D", 2));
    EXPECT_EQ(c.result(), ZDRCommand::kAckedNOK);
    EXPECT_FALSE(c.isAckedOK());
    EXPECT_EQ(c.error()->code(), 2);
    c.pushDelegate(tag("a"));
    c.reset();
    EXPECT_FALSE(c.isAcked());
    EXPECT_EQ(c.error(), nullptr);
    EXPECT_EQ(c.delegateCount(), 1u);  // the route stays
}

TEST(Command, DelegateStackReturnsLastPushedFirst) {
    ZDRCommand c(1);
    EXPECT_EQ(c.popDelegate(), nullptr);
    EXPECT_EQ(c.peekDelegate(), nullptr);
    c.pushDelegate(tag("A"));
    c.pushDelegate(tag("B"));
    c.pushDelegate(tag("C"));

    ZDRCommand copy(1);
    // Copying must keep the order and leave the source's stack intact, so both commands then pop
    // C, B, A.
    c.pushDelegatesToCommand(copy);
    for (ZDRCommand* cmd : {&c, &copy}) {
        EXPECT_EQ(nameOf(cmd->peekDelegate()), "C");
        EXPECT_EQ(nameOf(cmd->popDelegate()), "C");
        EXPECT_EQ(nameOf(cmd->popDelegate()), "B");
        EXPECT_EQ(nameOf(cmd->popDelegate()), "A");
        EXPECT_EQ(cmd->popDelegate(), nullptr);
    }
}

TEST(Command, StackHoldsAtMostTwentyAndReleasesWhatIsLeft) {
    std::weak_ptr<Tag> bottom;
    {
        ZDRCommand c(1);
        auto b = tag("bottom");
        bottom = b;
        // Moved in so that the test keeps no strong reference; the tag still being alive below
        // then shows that the command holds it.
        c.pushDelegate(std::move(b));
        // Starts at 1 because the bottom tag already takes a place: 1 + 19 = 20.
        for (int i = 1; i < 20; ++i) c.pushDelegate(tag(std::to_string(i)));
        EXPECT_THROW(c.pushDelegate(tag("21st")), platform::Exception);
        EXPECT_EQ(c.delegateCount(), 20u);
        EXPECT_FALSE(bottom.expired());
    }
    EXPECT_TRUE(bottom.expired());
}

namespace {
class MasterRecorder : public ZDRMasterCommandDelegate {
public:
    void masterCommand(ZDRMasterCommand& master, const std::shared_ptr<ZDRCommand>& acked, bool isLast) override {
        calls.push_back({master.id(), acked->id(), isLast});
    }
    struct Call {
        int32_t master, acked;
        bool isLast;
    };
    std::vector<Call> calls;
};
}  // namespace

TEST(MasterCommand, ReportsTheAcknowledgementThatCompletesTheGroupAsLast) {
    auto recorder = std::make_shared<MasterRecorder>();
    auto master = std::make_shared<ZDRCommand>(10000);
    ZDRMasterCommand group(0, master, recorder);
    EXPECT_EQ(group.id(), master->id());
    auto s1 = std::make_shared<ZDRCommand>(10000), s2 = std::make_shared<ZDRCommand>(10000);
    group.addCommand(s1);
    group.addCommand(s2);
    // The master counts as well: 1 + 2 commands.
    EXPECT_EQ(group.inFlightCount(), 3u);
    // Acknowledged out of order, with the master in the middle: the count reaching zero decides
    // which is last, not the command.
    group.commandAcked(s2);
    group.commandAcked(master);
    group.commandAcked(s1);
    ASSERT_EQ(recorder->calls.size(), 3u);
    EXPECT_FALSE(recorder->calls[0].isLast);
    EXPECT_FALSE(recorder->calls[1].isLast);
    EXPECT_TRUE(recorder->calls[2].isLast);
    EXPECT_EQ(recorder->calls[2].acked, s1->id());
    EXPECT_EQ(group.inFlightCount(), 0u);
    EXPECT_THROW(group.commandAcked(s1), platform::Exception);  // one too many
}

TEST(MasterCommand, GoneDelegateIsNotCalled) {
    auto recorder = std::make_shared<MasterRecorder>();
    ZDRMasterCommand group(0, std::make_shared<ZDRCommand>(1), recorder);
    recorder.reset();
    // Only the master is in flight, so this one acknowledgement must bring the count to zero even
    // with the delegate gone.
    group.commandAcked(group.master());
    EXPECT_EQ(group.inFlightCount(), 0u);
}

#include <gtest/gtest.h>

#include <thread>

#include "engine/sync/ZDRSyncAnswerStream.h"
#include "platform/ThreadChecker.h"
#include "support/RecordedThreadChecks.h"

namespace {

// The answer is read by one thread: a second reader is caught by the thread checks of a test build, while the
// connection thread writes without being one.
TEST(SyncAnswerStreamTest, ASecondReaderThreadIsCaught) {
    if (!platform::threadcheck::kEnabled) GTEST_SKIP() << "thread checks are not compiled into this build";
    testsupport::RecordedThreadChecks checks;
    ZDRSyncAnswerStream stream(64);
    const uint8_t body[] = {7, 0, 0, 0, 9, 0, 0, 0};  // two numbers in the machine's order
    std::thread([&] {
        stream.write(body, sizeof body);
        stream.end();
    }).join();
    uint32_t first = 0;
    std::thread([&] { first = stream.readUInt(); }).join();  // the reader takes the sequence
    EXPECT_EQ(first, 7u);
    EXPECT_TRUE(checks.rules().empty());
    EXPECT_EQ(stream.readUInt(), 9u);  // another thread reads on
    ASSERT_FALSE(checks.rules().empty());
    EXPECT_EQ(checks.rules().front(), "sequence readerSequence_");
}

}  // namespace

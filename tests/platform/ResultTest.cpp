/*
 * Checks that a Result tests true for a value and false for an error, and that a null error
 * pointer still makes a failure.
 */
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include "platform/Result.h"

TEST(ResultTest, HoldsAValueOrAnErrorAndNeverANullError) {
    platform::Result<std::string> found = std::string("order 7");
    ASSERT_TRUE(found);
    EXPECT_EQ(found.value(), "order 7");

    platform::Result<std::string> refused = platform::makeError("SOAP", 12, "shop refused");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error()->domain(), "SOAP");

    // A failure handed over without its error still says that it failed.
    platform::Result<std::string> unsaid = platform::ErrorPtr{};
    ASSERT_FALSE(unsaid);
    ASSERT_TRUE(unsaid.error());
    EXPECT_EQ(unsaid.error()->domain(), "Result");

    // With no value to hold, the default-built form is the success.
    platform::Result<void> done;
    EXPECT_TRUE(done);
    platform::Result<void> notDone = platform::ErrorPtr{};
    EXPECT_FALSE(notDone);
}

/*
 * Checks the shared services instance: scoped replacements nest and put back what they found, the
 * base class answers with null, -1 pairs or false, and the instance can be swapped while two
 * threads read it. Named overrides only the language, so the string tells which instance is
 * current.
 */
#include <gtest/gtest.h>
#include <atomic>
#include <thread>
#include <vector>
#include "model/ModelServices.h"

namespace {

struct Named : ModelServices {
    explicit Named(std::string l) : lang(std::move(l)) {}
    std::string language() override { return lang; }
    std::string lang;
};

TEST(ModelServicesTest, ScopedInstanceIsSharedAndTheOneBeforeComesBack) {
    ModelServices::setShared(nullptr);
    EXPECT_EQ(ModelServices::shared(), nullptr);
    auto outer = std::make_shared<Named>("de");
    {
        ScopedModelServices a(outer);
        EXPECT_EQ(ModelServices::shared()->language(), "de");
        {
            ScopedModelServices b(std::make_shared<Named>("fr"));
            EXPECT_EQ(ModelServices::shared()->language(), "fr");
        }
        // Compares pointers, since the inner scope must bring back the same object and not merely
        // an equal language.
        EXPECT_EQ(ModelServices::shared(), outer);
    }
    EXPECT_EQ(ModelServices::shared(), nullptr);
}

TEST(ModelServicesTest, ServicesTheApplicationLacksAnswerNothing) {
    ModelServices none;
    EXPECT_EQ(none.ra(), nullptr);
    EXPECT_EQ(none.rUser(), nullptr);
    EXPECT_EQ(none.basket(), nullptr);
    EXPECT_EQ(none.serializationVersion(), (std::pair<int64_t, int64_t>{-1, -1}));
    EXPECT_FALSE(none.isBidiSynchronized());
}

// Readers on other threads keep the instance they got while it is replaced.
TEST(ModelServicesTest, ReplacedWhileOtherThreadsReadIt) {
    ScopedModelServices scope(std::make_shared<Named>("a"));
    std::atomic<bool> stop{false};
    std::atomic<int> reads{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < 2; ++i)
        readers.emplace_back([&] {
            while (!stop) {
                auto s = ModelServices::shared();
                if (s) {
                    // Each instance set in this test has a one-letter language, so the size holds
                    // whichever one a reader gets.
                    EXPECT_EQ(s->language().size(), 1u);
                }
                ++reads;
            }
        });
    for (int i = 0; i < 200; ++i) ModelServices::setShared(std::make_shared<Named>(i % 2 ? "b" : "c"));
    while (reads < 10) std::this_thread::yield();
    stop = true;
    // The readers use stop and reads by reference, so they must end before those go out of scope.
    for (auto& t : readers) t.join();
}

}  // namespace

// The article aggregates hold their icons weakly: a long list keeps its aggregates, not their icon records.
// Whoever shows an icon holds it; the icons that arrived last are held a while so the row they came for can take
// them; an icon no one holds is asked for again when it is read.
#include "AggregateTestSupport.h"
#include "model/AggregateArticlePosition.h"
#include "model/AggregateArticleRecords.h"
#include "model/ResourceIds.h"

namespace {

RecordPtr<RImage> heldIconOfSize(size_t n, char fill = 1) {
    return std::make_shared<const RImage>(ZDRData::copyOf(std::string(n, fill)));
}

class AggregateIconHoldingTest : public aggregatetest::AggregateFixture {
protected:
    void SetUp() override {
        AggregateFixture::SetUp();
        RecentIconRecords::clear();
    }
    void TearDown() override {
        RecentIconRecords::clear();
        AggregateFixture::TearDown();
    }
};

TEST_F(AggregateIconHoldingTest, AnArticleIconNoOneHoldsIsReadAgainAndOneHeldIsNot) {
    using aggregatetest::article;
    using aggregatetest::deliverFromStoreThread;
    auto aggregate = AggregateArticle::make(9, article("Lamp", 1, 255, std::nullopt, 300));
    loads->clear();
    EXPECT_EQ(aggregate->icon(), nullptr);
    ASSERT_EQ(loads->count(), 1u);
    std::weak_ptr<const RImage> watched;
    {
        auto arriving = heldIconOfSize(64);
        watched = arriving;
        deliverFromStoreThread([&] { aggregate->setIcon(arriving, 300, false); });
    }
    // Just arrived: held a while, so that the row it came for finds it when it draws.
    auto shown = aggregate->icon();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->bytes().size(), 64u);
    EXPECT_EQ(loads->count(), 1u);

    // A row shows it (holds it): it stays, and reading asks nothing, however long ago it arrived.
    RecentIconRecords::clear();
    EXPECT_EQ(aggregate->icon(), shown);
    EXPECT_EQ(aggregate->valueForKey("icon").object(), shown);
    EXPECT_EQ(loads->count(), 1u);

    // The row moved on: the record is gone, and the next read asks for it again (once while it is on its way).
    shown.reset();
    EXPECT_TRUE(watched.expired()) << "the aggregate keeps no icon bytes of its own";
    EXPECT_EQ(aggregate->icon(), nullptr);
    EXPECT_EQ(aggregate->icon(), nullptr);
    ASSERT_EQ(loads->count(), 2u);
    EXPECT_EQ(loads->calls()[1].rfind("18 300", 0), 0u) << loads->calls()[1];
    deliverFromStoreThread([&] { aggregate->setIcon(heldIconOfSize(64), 300, false); });
    ASSERT_TRUE(aggregate->icon());
    EXPECT_EQ(loads->count(), 2u);
}

TEST_F(AggregateIconHoldingTest, AThousandArticlesWhoseIconsCameHoldOnlyTheRecentOnes) {
    using aggregatetest::article;
    using aggregatetest::deliverFromStoreThread;
    std::vector<std::shared_ptr<AggregateArticle>> results;
    std::vector<std::weak_ptr<const RImage>> watched;
    for (uint32_t id = 1; id <= 1000; ++id) {
        auto aggregate = AggregateArticle::make(id, article("A", 1, 255, std::nullopt, 5000 + id));
        aggregate->icon();
        results.push_back(aggregate);
    }
    deliverFromStoreThread([&] {
        for (uint32_t i = 0; i < results.size(); ++i) {
            auto icon = heldIconOfSize(20000, char(i));
            watched.push_back(icon);
            results[i]->setIcon(icon, 5001 + i, false);
        }
    });
    size_t alive = size_t(std::count_if(watched.begin(), watched.end(), [](const auto& w) { return !w.expired(); }));
    EXPECT_EQ(alive, RecentIconRecords::count());
    EXPECT_LE(alive, RecentIconRecords::kCount);
    EXPECT_LE(RecentIconRecords::bytes(), RecentIconRecords::kBytes);
    // The newest are the ones kept: the last rows that asked are the ones on screen.
    EXPECT_FALSE(watched.back().expired());
    EXPECT_TRUE(watched.front().expired());
    EXPECT_TRUE(results.back()->icon());
}

TEST_F(AggregateIconHoldingTest, TheRecentIconsAreBoundedByCountAndBytesButKeepTheNewestFew) {
    struct Bound {
        const char* name;
        size_t icons, size;
        size_t expectedCount;
    };
    const Bound bounds[] = {
        {"small icons: by count", 200, 1000, RecentIconRecords::kCount},
        {"large icons: by bytes", 40, 400 * 1024, RecentIconRecords::kBytes / (400 * 1024)},
        {"icons above the budget: the newest few", 10, RecentIconRecords::kBytes, RecentIconRecords::kAlwaysKept},
    };
    for (const auto& bound : bounds) {
        RecentIconRecords::clear();
        std::vector<RecordPtr<RImage>> made;
        for (size_t i = 0; i < bound.icons; ++i) made.push_back(heldIconOfSize(bound.size, char(i)));
        std::vector<std::weak_ptr<const RImage>> watched(made.begin(), made.end());
        for (const auto& icon : made) RecentIconRecords::keep(icon);
        made.clear();
        EXPECT_EQ(RecentIconRecords::count(), bound.expectedCount) << bound.name;
        EXPECT_EQ(RecentIconRecords::bytes(), bound.expectedCount * bound.size) << bound.name;
        EXPECT_FALSE(watched.back().expired()) << bound.name;
    }
    // The same icon kept again counts once and becomes the newest.
    RecentIconRecords::clear();
    auto first = heldIconOfSize(10);
    RecentIconRecords::keep(first);
    RecentIconRecords::keep(heldIconOfSize(10, 2));
    RecentIconRecords::keep(first);
    EXPECT_EQ(RecentIconRecords::count(), 2u);
    EXPECT_EQ(RecentIconRecords::bytes(), 20u);
}

TEST_F(AggregateIconHoldingTest, APositionAsksAgainForAnArrivedIconNoOneHoldsButNotForAFailedOne) {
    using aggregatetest::article;
    using aggregatetest::deliverFromStoreThread;
    auto position = AggregateArticlePosition::make(std::make_shared<ArticlePosition>(3, 1), article("Nut", 1, 255, std::nullopt, 31));
    loads->clear();
    EXPECT_EQ(position->icon(), nullptr);
    deliverFromStoreThread([&] { position->setIcon(heldIconOfSize(8), 31, false); });
    EXPECT_TRUE(position->icon());
    EXPECT_EQ(loads->count(), 1u);
    RecentIconRecords::clear();
    EXPECT_EQ(position->icon(), nullptr);
    EXPECT_EQ(position->icon(), nullptr);
    EXPECT_EQ(loads->count(), 2u) << "asked again, once";
    deliverFromStoreThread([&] { position->loadIconError(platform::makeError("ZDRStorageError", 100000, "gone"), 31); });
    for (int redraw = 0; redraw < 3; ++redraw) EXPECT_EQ(position->icon(), nullptr);
    EXPECT_EQ(loads->count(), 2u) << "a failed icon is not asked for on every redraw";
}

}  // namespace

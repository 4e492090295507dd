// What the demo sync server answers to a domain's stamp.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "DemoSyncAnswer.h"
#include "support/TempDir.h"

namespace {

TEST(DemoSyncAnswerTest, AStampGetsOnlyWhatChangedAfterIt) {
    // Mended fault: resources sent whole (the clear flag) went out on every update sync, so an update with
    // nothing changed still received them all.
    testsupport::TempDir tmp;
    std::string dir = tmp.path() + "/catalogue";
    std::filesystem::create_directories(dir + "/records");
    std::ofstream(dir + "/records/a.bin") << "article";
    std::ofstream(dir + "/records/i.bin") << "image";
    std::ofstream(dir + "/manifest.txt") << "domain 1\n"
                                            "resource article ident32\n"
                                            "record 1 10 records/a.bin\n"
                                            "deleted 2 11\n"
                                            "resource image ident32args clear\n"
                                            "record 5 12 records/i.bin\n";
    std::string error;
    auto catalogue = demo::DemoCatalogue::loadDirectory(dir, &error);
    ASSERT_TRUE(catalogue) << error;
    struct Case {
        uint64_t stamp;
        uint32_t updates, deletes;
    };
    const Case cases[] = {
        {0, 2, 0},   // a first sync: every live record
        {10, 1, 1},  // the article's deletion, and the image resource whole since it changed at 12
        {11, 1, 0},  // the image resource only
        {12, 0, 0},  // nothing changed after the stamp: nothing at all
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stamp);
        demo::SyncRequest request;
        demo::RequestedDomain domain;
        domain.syncDomainId = 1;
        domain.stamp = c.stamp;
        domain.resources = {{"article", 3, 3, {""}}, {"image", 1, 1, {""}}};
        request.domains.push_back(domain);
        auto summary = demo::summarize(request, *catalogue);
        EXPECT_EQ(summary.updates, c.updates);
        EXPECT_EQ(summary.deletes, c.deletes);
    }
}

TEST(DemoSyncAnswerTest, TheAnswerLeavesInPiecesThatMakeTheWholeAndStopsWhenTheEmitterDoes) {
    demo::DemoCatalogue catalogue;
    catalogue.addResource(1, "article", demo::KeyKind::Ident32);
    const size_t kRecordBytes = 100;
    for (uint32_t id = 1; id <= 2000; ++id)
        catalogue.putRecord(1, "article", ZDRIdent32::make(id), {{"", std::string(kRecordBytes, char('a' + id % 26))}});
    demo::SyncRequest request;
    demo::RequestedDomain domain;
    domain.syncDomainId = 1;
    domain.resources = {{"article", 3, 3, {""}}};
    request.domains.push_back(domain);

    auto whole = demo::buildSyncAnswer(request, catalogue, {});
    ASSERT_GT(whole.size(), 2000 * kRecordBytes);
    EXPECT_EQ(demo::syncAnswerSize(request, catalogue, {}), whole.size());

    const size_t kPiece = 4096;
    std::vector<uint8_t> joined;
    size_t pieces = 0, largest = 0;
    EXPECT_TRUE(demo::writeSyncAnswer(request, catalogue, {}, kPiece, [&](const uint8_t* bytes, size_t n) {
        joined.insert(joined.end(), bytes, bytes + n);
        ++pieces;
        largest = std::max(largest, n);
        return true;
    }));
    EXPECT_EQ(joined, whole);
    EXPECT_GT(pieces, whole.size() / (2 * kPiece));
    EXPECT_LT(largest, kPiece + 2 * kRecordBytes);  // a piece overshoots by at most one record

    // An emitter that answers false (the peer went away) is not called again.
    size_t calls = 0;
    EXPECT_FALSE(demo::writeSyncAnswer(request, catalogue, {}, kPiece, [&](const uint8_t*, size_t) {
        ++calls;
        return false;
    }));
    EXPECT_EQ(calls, 1u);
}

}  // namespace

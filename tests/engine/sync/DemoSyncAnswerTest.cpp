// What the demo sync server answers to a domain's stamp.
#include <gtest/gtest.h>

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

}  // namespace

#include <gtest/gtest.h>

#include <fstream>

#include "SyncTestSupport.h"

using namespace synctest;

namespace {

void write(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

TEST(DemoCatalogueTest, LoadsAManifestDirectory) {
    TempHome tmp;
    std::string dir = tmp.path() + "/catalogue";
    write(dir + "/records/a1.bin", "first");
    write(dir + "/records/p5-1.bin", "one");
    write(dir + "/records/p5-2.bin", "two");
    write(dir + "/manifest.txt",
          "# demo\n"
          "domain 1\n"
          "resource article ident32\n"
          "record 1 10 records/a1.bin\n"
          "deleted 2 11\n"
          "resource price ident32args clear\n"
          "record 5 12 records/p5-1.bin w=2=records/p5-2.bin\n");
    std::string error;
    auto catalogue = demo::DemoCatalogue::loadDirectory(dir, &error);
    ASSERT_TRUE(catalogue) << error;
    auto* domain = catalogue->findDomain(1);
    ASSERT_TRUE(domain);
    EXPECT_EQ(domain->stamp, 12u);
    auto* article = domain->resource("article");
    ASSERT_EQ(article->records.size(), 2u);
    EXPECT_EQ(article->records[0].dataFor(""), "first");
    EXPECT_TRUE(article->records[1].deleted);
    auto* price = domain->resource("price");
    EXPECT_TRUE(price->clear);
    EXPECT_EQ(price->records[0].dataFor("w=2"), "two");
    EXPECT_EQ(price->records[0].dataFor("w=9"), "one");  // falls back to the default variant
}

TEST(DemoCatalogueTest, RefusesBrokenManifests) {
    TempHome tmp;
    std::string dir = tmp.path() + "/catalogue";
    write(tmp.path() + "/secret", "outside");
    const std::pair<const char*, const char*> cases[] = {
        {"domain 1\nresource a ident32\nrecord 1 1 ../secret\n", "outside the catalogue"},
        {"domain 1\nresource a ident32\nrecord 1 1 missing.bin\n", "cannot read"},
        {"resource a ident32\n", "outside a domain"},
        {"domain 1\nresource a nokind\n", "unknown key kind"},
        {"domain x\n", "bad number"},
        {"domain 1\nresource a ident32\nrecord abc 1 f\n", "bad key"},
        {"frobnicate\n", "unknown entry"},
    };
    for (auto& [manifest, message] : cases) {
        write(dir + "/manifest.txt", manifest);
        std::string error;
        EXPECT_FALSE(demo::DemoCatalogue::loadDirectory(dir, &error)) << manifest;
        EXPECT_NE(error.find(message), std::string::npos) << manifest << " -> " << error;
    }
    std::string error;
    EXPECT_FALSE(demo::DemoCatalogue::loadDirectory(tmp.path() + "/none", &error));
}

}  // namespace

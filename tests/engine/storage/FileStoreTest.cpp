#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "StoreTestSupport.h"
#include "engine/actors/ZDRBlockingSender.h"
#include "engine/storage/ZDRAtomicFile.h"
#include "engine/storage/ZDRDomainRepair.h"
#include "engine/storage/ZDRFileNameCodec.h"
#include "engine/storage/ZDRFileStore.h"
#include "engine/storage/ZDRRLargeObjectRef.h"
#include "foundation/ZDRReader.h"
#include "foundation/ZDRWriter.h"
#include "support/LogCapture.h"

using namespace storagetest;
namespace fs = std::filesystem;

namespace {
class FileStoreTest : public SingleStoreTest<ZDRFileStore> {
protected:
    FileStoreTest() : SingleStoreTest(kDomain) {}
    void start() override { store = ZDRActor::create<ZDRFileStore>(paths); }
    // The way the main store sends it.
    void exchange(const std::shared_ptr<ZDRCommand>& command) override {
        auto sender = ZDRActor::create<ZDRBlockingSender>(std::weak_ptr<ZDRMultiDelegateActor>(store));
        sender->send(command);
        EXPECT_TRUE(command->isAcked());
    }
    std::shared_ptr<ZDRStorageCommandStore> put(const ZDRResourcePtr& r, ZDRIdentPtr key, const std::string& value) {
        return run(std::make_shared<ZDRStorageCommandStore>(std::move(key), bytes(value), kDomain, r));
    }
    std::string storeDir(const ZDRResourcePtr& r) {
        return paths->storeDirPathForDomain(kDomain, r->storageDescriptor()->storeId());
    }

    static constexpr uint32_t kDomain = 2;
    ZDRResourcePtr docs = makeResource(1, ZDRIdent::keyClass(), 0, 1);
    ZDRResourcePtr images = makeResource(2, ZDRIdent32WithArgs::keyClass(), 0, 2);
};

}  // namespace

TEST_F(FileStoreTest, StoreLoadStateAndDelete) {
    EXPECT_TRUE(put(docs, ident("1"), "one")->isAckedOK());
    EXPECT_TRUE(fs::is_regular_file(storeDir(docs) + "/d/1/1.dat"));
    auto load = run(std::make_shared<ZDRStorageCommandLoad>(ident("1"), kDomain, docs));
    ASSERT_TRUE(load->isAckedOK());
    EXPECT_EQ(text(load->data()), "one");
    struct stat st {};
    ::stat((storeDir(docs) + "/d/1/1.dat").c_str(), &st);
    EXPECT_EQ(load->modificationTime(), uint32_t(st.st_mtim.tv_sec));
    EXPECT_EQ(run(std::make_shared<ZDRStorageCommandLoadState>(ident("1"), kDomain, docs))->availability(), 0);

    EXPECT_TRUE(run(std::make_shared<ZDRStorageCommandDelete>(ident("1"), kDomain, docs))->isAckedOK());
    auto missing = run(std::make_shared<ZDRStorageCommandLoad>(ident("1"), kDomain, docs));
    ASSERT_FALSE(missing->isAckedOK());
    EXPECT_EQ(missing->error()->code(), kZDRStorageErrorNotFound);
    EXPECT_EQ(run(std::make_shared<ZDRStorageCommandLoadState>(ident("1"), kDomain, docs))->state(),
              (ZDRResourceState{1, 0}));
    auto again = run(std::make_shared<ZDRStorageCommandDelete>(ident("1"), kDomain, docs));
    ASSERT_FALSE(again->isAckedOK());
    EXPECT_EQ(again->error()->code(), kZDRStorageErrorNotFound);
    // A bulk delete of keys that are not there succeeds; one whose file cannot be removed (a folder in its
    // place) fails instead of being answered as done.
    EXPECT_TRUE(run(std::make_shared<ZDRStorageCommandDeleteBulk>(std::vector<ZDRIdentPtr>{ident("1")}, kDomain,
                                                                 docs))->isAckedOK());
    fs::create_directories(ZDRObjectFiles::pathFor(storeDir(docs), {"stuck", "stuck", true}, false) + "/inside");
    auto stuck = run(std::make_shared<ZDRStorageCommandDeleteBulk>(std::vector<ZDRIdentPtr>{ident("1"), ident("stuck")},
                                                                   kDomain, docs));
    ASSERT_FALSE(stuck->isAckedOK());
    EXPECT_EQ(stuck->error()->code(), kZDRStorageErrorFailure);
}

TEST_F(FileStoreTest, StoringAgainReplacesTheFileAndItsTime) {
    put(docs, ident("x"), "first");
    std::string path = storeDir(docs) + "/" + engine::filename::bucketPath("x") + "/x.dat";
    struct timespec old[2] = {{1000, 0}, {1000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), old, 0), 0);
    EXPECT_EQ(run(std::make_shared<ZDRStorageCommandLoadState>(ident("x"), kDomain, docs))->state(),
              (ZDRResourceState{0, 1000}));
    put(docs, ident("x"), "second");
    auto load = run(std::make_shared<ZDRStorageCommandLoad>(ident("x"), kDomain, docs));
    EXPECT_EQ(text(load->data()), "second");
    EXPECT_GT(load->modificationTime(), 1000u);
}

TEST_F(FileStoreTest, BulkLoadLoadAllAndDeleteAll) {
    ZDRDataByKey data;
    for (std::string id : {"a", "b", "../evil"}) data.set(ident(id), bytes("v" + id));
    EXPECT_TRUE(run(std::make_shared<ZDRStorageCommandStoreBulk>(std::move(data), kDomain, docs))->isAckedOK());

    auto bulk = run(std::make_shared<ZDRStorageCommandLoadBulk>(std::vector<ZDRIdentPtr>{ident("a"), ident("zz")},
                                                               kDomain, docs));
    ASSERT_TRUE(bulk->isAckedOK());
    EXPECT_EQ(text(*bulk->data().find(ident("a"))), "va");
    EXPECT_EQ((*bulk->keyErrors().find(ident("zz")))->code(), kZDRStorageErrorNotFound);

    auto all = run(std::make_shared<ZDRStorageCommandLoadAll>(kDomain, docs));
    ASSERT_TRUE(all->isAckedOK());
    ASSERT_EQ(all->data().size(), 3u);
    EXPECT_EQ(text(*all->data().find(ident("../evil"))), "v../evil");  // decoded back from its file name
    EXPECT_EQ(allKeys(docs), (std::vector<std::string>{"../evil", "a", "b"}));

    auto deleteAll = std::make_shared<ZDRStorageCommandDeleteAll>(kDomain, docs);  // tracks changes: lists keys
    ASSERT_TRUE(run(deleteAll)->isAckedOK());
    EXPECT_EQ(deleteAll->keys().size(), 3u);
    EXPECT_FALSE(fs::exists(storeDir(docs)));
}

TEST_F(FileStoreTest, AStoreWithoutADirectoryHoldsNothing) {
    auto all = run(std::make_shared<ZDRStorageCommandLoadAll>(kDomain, docs));
    ASSERT_TRUE(all->isAckedOK());
    EXPECT_TRUE(all->data().empty());
    auto keys = run(std::make_shared<ZDRStorageCommandLoadAllKeys>(kDomain, docs));
    ASSERT_TRUE(keys->isAckedOK());
    EXPECT_TRUE(keys->keys().empty());
    for (bool track : {true, false}) {
        auto deleteAll = std::make_shared<ZDRStorageCommandDeleteAll>(kDomain, docs);
        deleteAll->setTrackChanges(track);
        EXPECT_TRUE(run(deleteAll)->isAckedOK()) << track;
        EXPECT_TRUE(deleteAll->keys().empty()) << track;
    }
    EXPECT_FALSE(fs::exists(storeDir(docs)));
}

TEST_F(FileStoreTest, ABulkStoreThatCannotWriteFailsNamingTheObject) {
    // A directory where the object's file should go makes its write fail.
    std::string blocked = ZDRObjectFiles::pathFor(storeDir(docs), {"bad", "bad", true}, false);
    fs::create_directories(blocked);
    ZDRDataByKey data;
    data.set(ident("good"), bytes("g"));
    data.set(ident("bad"), bytes("b"));
    auto bulk = run(std::make_shared<ZDRStorageCommandStoreBulk>(std::move(data), kDomain, docs));
    ASSERT_FALSE(bulk->isAckedOK());
    EXPECT_EQ(bulk->error()->domain(), "ZDRStorageError");
    EXPECT_EQ(bulk->error()->code(), kZDRStorageErrorFailure);
    EXPECT_NE(bulk->error()->message().find("bad"), std::string::npos) << bulk->error()->message();
    EXPECT_EQ(get(docs, ident("good")), "g");  // the others were still written
}

TEST_F(FileStoreTest, ACrashMidWriteLeavesTheOldObjectIntact) {
    put(docs, ident("report"), "old version");
    {
        ZDRAtomicFile write(ZDRObjectFiles::pathFor(storeDir(docs), {"report", "report", true}, false));
        ASSERT_TRUE(write.write("new ver", 7));
        write.abandon();  // killed between writing and renaming
    }
    EXPECT_EQ(get(docs, ident("report")), "old version");
    EXPECT_EQ(allKeys(docs), std::vector<std::string>{"report"});
}

TEST_F(FileStoreTest, VariantsOfABaseGoWithIt) {
    put(images, image("9_w=1"), "a");
    put(images, image("9_w=22"), "b");
    put(images, image("10_w=1"), "c");
    auto replace = std::make_shared<ZDRStorageCommandStore>(image("9_w=3"), bytes("d"), kDomain, images);
    replace->setDeleteVariants(true);
    run(replace);
    EXPECT_EQ(allKeys(images), (std::vector<std::string>{"10_w=1", "9_w=3"}));
    EXPECT_TRUE(run(std::make_shared<ZDRStorageCommandDelete>(image("9"), kDomain, images))->isAckedOK());
    EXPECT_EQ(allKeys(images), std::vector<std::string>{"10_w=1"});
}

TEST_F(FileStoreTest, LargeObjectsMoveIntoPlace) {
    auto large = makeResource(5, ZDRIdent::keyClass(), 0, 5, std::nullopt, {}, ZDRRLargeObjectRef::valueClass());
    std::string incoming = dir / "download.tmp";
    ASSERT_TRUE(ZDRAtomicFile::writeFile(incoming, "big bytes", 9));
    EXPECT_TRUE(run(std::make_shared<ZDRStorageCommandStore>(ident("doc"), ZDRRLargeObjectRef(incoming).copyData(),
                                                             kDomain, large))->isAckedOK());
    EXPECT_FALSE(fs::exists(incoming));
    auto load = run(std::make_shared<ZDRStorageCommandLoad>(ident("doc"), kDomain, large));
    ASSERT_TRUE(load->isAckedOK());
    std::string path = text(load->data()).substr(4);
    EXPECT_EQ(path, ZDRObjectFiles::pathFor(storeDir(large), {"doc", "doc", true}, false));
    EXPECT_TRUE(fs::is_regular_file(path));
    EXPECT_FALSE(put(large, ident("broken"), "xx")->isAckedOK());  // not a reference
}

TEST_F(FileStoreTest, SurvivesAReopenAndRefusesSharedStoreIds) {
    put(docs, ident("kept"), "k");
    stop();
    start();
    EXPECT_EQ(get(docs, ident("kept")), "k");
    auto other = makeResource(7, ZDRIdent::keyClass(), 0, /*storeId=*/1);
    put(other, ident("theirs"), "t");
    auto all = run(std::make_shared<ZDRStorageCommandLoadAllKeys>(kDomain, docs));
    ASSERT_FALSE(all->isAckedOK());
    EXPECT_EQ(all->error()->code(), kZDRStorageErrorFailure);
}

TEST_F(FileStoreTest, TransactionsAreAcknowledgedAndUnknownCommandsFail) {
    EXPECT_TRUE(run(std::make_shared<ZDRStorageCommand>(kZDRStorageCommandTransactionBegin, kDomain, docs))->isAckedOK());
    auto prune = std::make_shared<ZDRStorageCommandLoadProgress>(ident("x"), kDomain, docs);
    run(prune);
    ASSERT_FALSE(prune->isAckedOK());
    EXPECT_EQ(prune->error()->code(), kZDRStorageErrorFailure);
}

namespace {
// A record of the resource: a text with a 4-byte length; other bytes are no record.
struct Note : ZDRSerializable {
    explicit Note(ZDRReader& reader) : text(reader.copyString().value_or("")) {}
    void writeToWriter(ZDRWriter& writer) const override { writer.writeNSString(text); }
    std::string text;
};

std::string noteBytes(const std::string& text) {
    std::string out(4, '\0');
    for (int i = 0; i < 4; ++i) out[i] = char((text.size() >> (8 * i)) & 0xff);
    return out + text;
}
}  // namespace

// The sync's writes inside a transaction are staged beside the store: a full replacement (a delete-all, then
// the new objects) from empty, a change of a part of the store (a diff: objects stored and deleted) on a copy of
// the store made of hard links. Readers see the old objects until the commit puts the new ones in place; a
// rollback leaves the store as it was (a staged write never writes through a link into the store's file). A
// change made on the device meanwhile survives either way.
TEST_F(FileStoreTest, TheSyncsWritesInsideATransactionAreStagedUntilItsCommit) {
    auto command = [&](uint32_t type) { return run(std::make_shared<ZDRStorageCommand>(type, kDomain, docs)); };
    auto bySync = [](auto command) {
        command->setTrackChanges(false);
        return command;
    };
    const std::string keptFile = ZDRObjectFiles::pathFor(storeDir(docs), {"kept", "kept", true}, false);
    for (bool replace : {true, false}) {
        for (bool commit : {true, false}) {
            const std::string what = std::string(replace ? "replace" : "diff") + (commit ? ", commit" : ", rollback");
            run(std::make_shared<ZDRStorageCommandDeleteAll>(kDomain, docs));
            put(docs, ident("old"), "o");
            put(docs, ident("kept"), "k1");
            ASSERT_TRUE(command(kZDRStorageCommandTransactionBegin)->isAckedOK());
            if (replace) {
                ASSERT_TRUE(run(bySync(std::make_shared<ZDRStorageCommandDeleteAll>(kDomain, docs)))->isAckedOK());
            }
            ZDRDataByKey incoming;
            incoming.set(ident("new"), bytes("n"));
            incoming.set(ident("kept"), bytes("k2"));
            incoming.set(ident("gone"), bytes("g"));
            ASSERT_TRUE(run(bySync(std::make_shared<ZDRStorageCommandStoreBulk>(std::move(incoming), kDomain, docs)))
                            ->isAckedOK());
            ASSERT_TRUE(run(bySync(std::make_shared<ZDRStorageCommandDeleteBulk>(std::vector<ZDRIdentPtr>{ident("gone")},
                                                                                 kDomain, docs)))
                            ->isAckedOK());
            if (!replace) {
                ASSERT_TRUE(run(bySync(std::make_shared<ZDRStorageCommandDelete>(ident("old"), kDomain, docs)))->isAckedOK());
            }
            put(docs, ident("mine"), "m");  // a change made on the device, tracked
            EXPECT_EQ(allKeys(docs), (std::vector<std::string>{"kept", "mine", "old"})) << what;
            EXPECT_EQ(get(docs, ident("kept")), "k1") << what;

            auto end = command(commit ? kZDRStorageCommandTransactionCommit : kZDRStorageCommandTransactionRollback);
            ASSERT_TRUE(end->isAckedOK()) << what;
            if (commit) {
                EXPECT_EQ(allKeys(docs), (std::vector<std::string>{"kept", "mine", "new"})) << what;
                EXPECT_EQ(get(docs, ident("kept")), "k2") << what;
            } else {
                EXPECT_EQ(allKeys(docs), (std::vector<std::string>{"kept", "mine", "old"})) << what;
                EXPECT_EQ(get(docs, ident("kept")), "k1") << what;
            }
            struct stat st {};
            ASSERT_EQ(::stat(keptFile.c_str(), &st), 0) << what;
            EXPECT_EQ(st.st_nlink, 1u) << what;  // no link to a file of the other content is left
            EXPECT_FALSE(fs::exists(ZDRObjectFiles::stagingPathFor(storeDir(docs)))) << what;
        }
    }
    // A transaction the sync writes nothing into changes nothing by itself; writes made on the device go
    // straight to the store.
    command(kZDRStorageCommandTransactionBegin);
    put(docs, ident("direct"), "d");
    command(kZDRStorageCommandTransactionRollback);
    EXPECT_EQ(get(docs, ident("direct")), "d");
}

TEST_F(FileStoreTest, AStagingDirectoryThatACrashLeftIsRemovedOnFirstUse) {
    put(docs, ident("kept"), "k");
    stop();
    std::string staging = ZDRObjectFiles::stagingPathFor(storeDir(docs));
    fs::create_directories(staging + "/d/1");
    ASSERT_TRUE(ZDRAtomicFile::writeFile(staging + "/d/1/1.dat", "x", 1));
    start();
    EXPECT_EQ(allKeys(docs), std::vector<std::string>{"kept"});
    EXPECT_FALSE(fs::exists(staging));
}

// An object file that is no record of its resource is moved aside when read and then missing, so that the
// main store fetches it again where the resource has an address (once a run: the same file damaged again is
// answered as it is); without one, the domain's next sync is full.
TEST_F(FileStoreTest, DamagedObjectFilesAreMovedAsideWhenRead) {
    auto notes = makeResource(8, ZDRIdent::keyClass(), 0, 8, std::nullopt, {}, ZDRValueClass::of<Note>("Note"));
    auto fetched = makeResource(9, ZDRIdent::keyClass(), 0, 9, std::nullopt,
                                [](ZDRResource& r) { r.setURL("http://127.0.0.1:1/%@"); }, ZDRValueClass::of<Note>("Note"));
    struct Damage {
        const char* name;
        std::string bytes;
    };
    const Damage damages[] = {{"cut", noteBytes("a longer note").substr(0, 7)},
                              {"empty", ""},
                              {"garbage", std::string("\xff\xff\xff\x7f garbage", 12)}};
    for (const auto& resource : {notes, fetched}) {
        for (const auto& damage : damages) {
            ZDRDomainRepair::clearFullSyncMark(*paths, kDomain, ZDRDomainRepair::fullSyncMark(*paths, kDomain).value_or(""));
            const std::string bad = std::string("bad-") + damage.name, again = std::string("again-") + damage.name;
            put(resource, ident("good"), noteBytes("fine"));
            put(resource, ident(bad), noteBytes("fine too"));
            std::string path = ZDRObjectFiles::pathFor(storeDir(resource), {bad, bad, true}, false);
            ASSERT_TRUE(ZDRAtomicFile::writeFile(path, damage.bytes.data(), damage.bytes.size()));
            const std::string what = std::string(damage.name) + " " + resource->name();

            auto load = run(std::make_shared<ZDRStorageCommandLoad>(ident(bad), kDomain, resource));
            ASSERT_FALSE(load->isAckedOK()) << what;
            EXPECT_EQ(load->error()->code(), kZDRStorageErrorNotFound) << what;
            EXPECT_FALSE(fs::exists(path)) << what;
            bool asideKept = false;
            for (auto& entry : fs::directory_iterator(fs::path(path).parent_path()))
                asideKept = asideKept || entry.path().filename().string().rfind(bad + ".dat.damaged-", 0) == 0;
            EXPECT_TRUE(asideKept) << what;
            EXPECT_EQ(ZDRDomainRepair::fullSyncMark(*paths, kDomain).has_value(), !resource->url()) << what;
            EXPECT_EQ(allKeys(resource), std::vector<std::string>{"good"}) << what;

            // The same file damaged again: set aside again where the sync brings it back; where it was fetched,
            // answered as it is.
            ASSERT_TRUE(ZDRAtomicFile::writeFile(path, damage.bytes.data(), damage.bytes.size()));
            auto second = run(std::make_shared<ZDRStorageCommandLoad>(ident(bad), kDomain, resource));
            EXPECT_EQ(second->isAckedOK(), bool(resource->url())) << what;
            EXPECT_EQ(fs::exists(path), bool(resource->url())) << what;
            fs::remove(path);

            // Found by a load of all objects too: left out of the answer.
            put(resource, ident(again), noteBytes("fine as well"));
            std::string againPath = ZDRObjectFiles::pathFor(storeDir(resource), {again, again, true}, false);
            ASSERT_TRUE(ZDRAtomicFile::writeFile(againPath, damage.bytes.data(), damage.bytes.size()));
            auto all = run(std::make_shared<ZDRStorageCommandLoadAll>(kDomain, resource));
            ASSERT_TRUE(all->isAckedOK()) << what;
            EXPECT_EQ(all->data().size(), 1u) << what;
            EXPECT_FALSE(fs::exists(againPath)) << what;
            run(std::make_shared<ZDRStorageCommandDeleteAll>(kDomain, resource));
        }
    }
}

// A folder in an object file's place can neither be read nor written over: every load failed, and every fetch of the
// object was lost. It is moved aside like a damaged file, so that the object is missing and then stored anew.
TEST_F(FileStoreTest, AFolderInAnObjectFilesPlaceIsMovedAside) {
    auto fetched = makeResource(9, ZDRIdent::keyClass(), 0, 9, std::nullopt,
                                [](ZDRResource& r) { r.setURL("http://127.0.0.1:1/%@"); }, ZDRValueClass::of<Note>("Note"));
    put(fetched, ident("sheet"), noteBytes("fine"));
    const std::string path = ZDRObjectFiles::pathFor(storeDir(fetched), {"sheet", "sheet", true}, false);
    fs::remove(path);
    fs::create_directories(path + "/inside");
    auto load = run(std::make_shared<ZDRStorageCommandLoad>(ident("sheet"), kDomain, fetched));
    ASSERT_FALSE(load->isAckedOK());
    EXPECT_EQ(load->error()->code(), kZDRStorageErrorNotFound) << load->error()->message();
    EXPECT_FALSE(fs::exists(path));
    put(fetched, ident("sheet"), noteBytes("fetched again"));
    auto again = run(std::make_shared<ZDRStorageCommandLoad>(ident("sheet"), kDomain, fetched));
    EXPECT_TRUE(again->isAckedOK());
    EXPECT_TRUE(fs::is_regular_file(path));
}

// A fetched object damaged, fetched anew with good bytes and damaged again in the same run is set aside and fetched
// again, not answered as it is (no reopening could cure that until the next run); bad bytes fetched in its place
// are answered as they are, so that a server that sends them is not asked for ever.
TEST_F(FileStoreTest, AFetchedObjectDamagedAgainAfterAGoodFetchIsFetchedAgain) {
    auto fetched = makeResource(9, ZDRIdent::keyClass(), 0, 9, std::nullopt,
                                [](ZDRResource& r) { r.setURL("http://127.0.0.1:1/%@"); }, ZDRValueClass::of<Note>("Note"));
    const std::string path = ZDRObjectFiles::pathFor(storeDir(fetched), {"sheet", "sheet", true}, false);
    auto load = [&] { return run(std::make_shared<ZDRStorageCommandLoad>(ident("sheet"), kDomain, fetched)); };
    put(fetched, ident("sheet"), noteBytes("the data sheet"));
    for (int damage = 1; damage <= 3; ++damage) {
        ASSERT_TRUE(ZDRAtomicFile::writeFile(path, "cut", 3));
        auto damaged = load();
        EXPECT_EQ(damaged->error() ? damaged->error()->code() : 0, kZDRStorageErrorNotFound) << damage;
        EXPECT_FALSE(fs::exists(path)) << damage;
        put(fetched, ident("sheet"), noteBytes("the data sheet"));  // fetched anew
        auto again = load();
        ASSERT_TRUE(again->isAckedOK()) << damage;
        EXPECT_EQ(text(again->data()), noteBytes("the data sheet")) << damage;
    }
    ASSERT_TRUE(ZDRAtomicFile::writeFile(path, "cut", 3));
    EXPECT_FALSE(load()->isAckedOK());
    put(fetched, ident("sheet"), "cut");  // the server sends the same bad bytes
    auto asSent = load();
    ASSERT_TRUE(asSent->isAckedOK());
    EXPECT_EQ(text(asSent->data()), "cut");
}

// A file where the store's folder or one of its buckets belongs: every object was missing and every write failed, so
// that the objects were fetched at every opening and never kept, and nothing said why. It is set aside, named, and
// the object kept.
TEST_F(FileStoreTest, AFileWhereTheStoresFoldersBelongIsSetAside) {
    auto fetched = makeResource(9, ZDRIdent::keyClass(), 0, 9, std::nullopt,
                                [](ZDRResource& r) { r.setURL("http://127.0.0.1:1/%@"); }, ZDRValueClass::of<Note>("Note"));
    const std::string path = ZDRObjectFiles::pathFor(storeDir(fetched), {"sheet", "sheet", true}, false);
    const std::string blocked[] = {storeDir(fetched), fs::path(path).parent_path().parent_path().string(),
                                   fs::path(path).parent_path().string()};
    for (const auto& way : blocked) {
        fs::remove_all(storeDir(fetched));
        fs::create_directories(fs::path(way).parent_path());
        ASSERT_TRUE(ZDRAtomicFile::writeFile(way, "in the way", 10));
        testsupport::LogCapture log;
        EXPECT_FALSE(run(std::make_shared<ZDRStorageCommandLoad>(ident("sheet"), kDomain, fetched))->isAckedOK()) << way;
        EXPECT_TRUE(put(fetched, ident("sheet"), noteBytes("kept"))->isAckedOK()) << way;
        auto load = run(std::make_shared<ZDRStorageCommandLoad>(ident("sheet"), kDomain, fetched));
        ASSERT_TRUE(load->isAckedOK()) << way;
        EXPECT_EQ(text(load->data()), noteBytes("kept")) << way;
        EXPECT_TRUE(log.contains("Something other than a folder of the store at " + way + " moved to " + way +
                                 ".damaged-"))
            << way;
        bool asideKept = false;
        for (auto& entry : fs::directory_iterator(fs::path(way).parent_path()))
            asideKept = asideKept || entry.path().filename().string().rfind(fs::path(way).filename().string() +
                                                                              ".damaged-", 0) == 0;
        EXPECT_TRUE(asideKept) << way;
    }
}

// An object file cut at every run (a data sheet fetched and cut off again) is set aside at every load that finds
// it, but only its newest copy is kept: the copies would otherwise fill the disk.
TEST_F(FileStoreTest, AnObjectFileDamagedAtEveryRunLeavesOneCopy) {
    auto notes = makeResource(8, ZDRIdent::keyClass(), 0, 8, std::nullopt, {}, ZDRValueClass::of<Note>("Note"));
    const std::string path = ZDRObjectFiles::pathFor(storeDir(notes), {"sheet", "sheet", true}, false);
    const fs::path folder = fs::path(path).parent_path();
    const std::string mine = path + ".damaged-mine";  // a name that merely starts alike
    for (int round = 1; round <= 4; ++round) {
        put(notes, ident("sheet"), noteBytes("a long data sheet"));
        ASSERT_TRUE(ZDRAtomicFile::writeFile(path, "cut", 3));
        if (round == 1) {
            ASSERT_TRUE(ZDRAtomicFile::writeFile(mine, "mine", 4));
        }
        auto load = run(std::make_shared<ZDRStorageCommandLoad>(ident("sheet"), kDomain, notes));
        EXPECT_EQ(load->error() ? load->error()->code() : 0, kZDRStorageErrorNotFound) << round;
        int copies = 0;
        for (const auto& entry : fs::directory_iterator(folder))
            copies += entry.path().filename().string().rfind("sheet.dat.damaged-", 0) == 0;
        EXPECT_EQ(copies, 2) << "after damage " << round << ": the newest copy and the user's file";
        EXPECT_TRUE(fs::exists(mine)) << round;
        stop();
        start();
    }
}

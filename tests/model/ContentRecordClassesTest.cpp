// The content records as the resource table reads them: each class name gives its decoded class (no longer the
// raw bytes), over the demo catalogue's records, which tools/demo-server/catalogue/make_catalogue.py writes apart
// from our own writers; a sync of the demo shop delivers them decoded, and a cut record is an error.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>

#include "ModelTestSupport.h"
#include "foundation/ZDRInMemoryBuffer.h"
#include "model/AggregateTeaser.h"
#include "model/RecordClasses.h"
#include "model/Receivers.h"
#include "platform/Bundle.h"
#include "platform/RunLoop.h"
#include "platform/ui/CGPDFDocument.h"
#include "support/LogCapture.h"
#include "support/RawHttpServer.h"
#include "support/TempDir.h"

using namespace modeltest;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes classDemoBytes(const std::string& relative) {
    std::ifstream in(demo::demoCatalogueDirectory() + "/" + relative, std::ios::binary);
    EXPECT_TRUE(in.good()) << relative;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void classLe32(Bytes& v, uint32_t x) {
    for (int i = 0; i < 4; ++i) v.push_back(uint8_t(x >> (8 * i)));
}

std::string classIds(const std::vector<uint32_t>& list) {
    std::string out;
    for (uint32_t id : list) out += (out.empty() ? "" : " ") + std::to_string(id);
    return out;
}

std::string pageText(const RPagePtr& page) {
    if (!page) return "no page";
    const char* kinds[] = {"cells", "html", "text"};
    std::string out = page->title().value_or("-") + " (" + kinds[page->pageType() % 3] + ")";
    if (auto cells = std::dynamic_pointer_cast<const RCellPage>(page)) {
        for (const auto& group : cells->cellGroups())
            out += " " + group->name().value_or("-") + ":" + std::to_string(group->cells().size());
    }
    return out;
}

// One line of what a test checks of each decoded class; "wrong class" when the table gave another.
std::string describe(const ZDRObjectPtr& object) {
    if (auto s = std::dynamic_pointer_cast<const RSupplier>(object))
        return "supplier " + s->name() + ", " + pageText(s->page()) + ", departments " + classIds(s->departmenIds());
    if (auto i = std::dynamic_pointer_cast<const RInformation>(object)) return "information " + pageText(i->page());
    if (auto d = std::dynamic_pointer_cast<const RDocument>(object))
        return "document " + std::string(d->blob().view().substr(0, 8)) + ", " + std::to_string(d->length()) + " bytes";
    if (auto i = std::dynamic_pointer_cast<const RDocumentInfo>(object))
        return "document info " + i->name().value_or("-") + ", " + (i->size() ? std::to_string(*i->size()) : "-") +
               " bytes, articles " + classIds(i->articleIds());
    if (auto t = std::dynamic_pointer_cast<const RTiledImageProperties>(object))
        return "tiles " + std::to_string(t->width()) + " x " + std::to_string(t->height()) + " by " +
               std::to_string(t->tileSize());
    if (auto p = std::dynamic_pointer_cast<const RConfigurationProfile>(object)) {
        std::string out = "profile " + p->name() + ":";
        for (const auto& d : p->configurationDefinitions()) {
            out += " " + d->name() + " [";
            for (const auto& position : d->configurationPositions())
                out += " " + position->name() + " " + std::to_string(position->minOccurs()) + ".." +
                       std::to_string(position->maxOccurs());
            out += " ]";
        }
        // The groups as a path to the deepest definition.
        for (auto groups = p->configurationGroups(); !groups.empty(); groups = groups[0]->configurationGroups()) {
            out += " > " + groups[0]->name();
            for (const auto& d : groups[0]->configuratioDefinitions())
                out += " (" + d->name() + " of " + d->parentId()->identifier() + ")";
        }
        return out;
    }
    if (auto g = std::dynamic_pointer_cast<const RConfigurationArticleGroup>(object)) {
        std::string out = "article group " + g->name() + ":";
        for (const auto& a : g->configurationArticles())
            out += " " + a->articleId()->identifier() + " " + a->name().value_or("-") + " (" +
                   a->description().value_or("-") + ")";
        return out + ", groups " + classIds(g->configurationArticleGroupsIds());
    }
    return "wrong class";
}

struct DecodeCase {
    const char* className;
    Bytes bytes;
    std::string expected;
    // A document is every byte to the end: cut, it is a shorter document. Every other record cut short is
    // broken.
    bool cutIsBroken = true;
};

Bytes documentInfoBytes() {
    Bytes v{1, 10};
    for (char c : std::string("Data sheet")) v.push_back(uint8_t(c));
    v.push_back(1);
    classLe32(v, 829);
    v.push_back(2);
    classLe32(v, 1);
    classLe32(v, 34);
    return v;
}

Bytes tiledImagePropertiesBytes() {
    std::string xml = R"(<IMAGE_PROPERTIES WIDTH="2048" HEIGHT="1536" NUMTILES="63" TILESIZE="256" />)";
    Bytes v;
    classLe32(v, uint32_t(xml.size()));
    v.insert(v.end(), xml.begin(), xml.end());
    return v;
}

TEST(ContentRecordClassesTest, TheTableReadsEachContentRecordIntoItsClass) {
    RecordClasses::resetToDefaults();
    std::vector<DecodeCase> cases{
        {"RSupplier", classDemoBytes("shop-1/supplier-1.bin"),
         "supplier Ferrum Tools, Ferrum Tools (text), departments 200"},
        {"RSupplier", classDemoBytes("common/supplier-3.bin"), "supplier Lumina, no page, departments 202"},
        {"RInformation", classDemoBytes("shop-1/information-1.bin"), "information Über uns (html)"},
        {"RInformation", classDemoBytes("shop-1/information-3.bin"), "information Service (cells) Kontakt:3 Mehr:3"},
        {"RDocument", classDemoBytes("shared/document-1.pdf"),
         "document %PDF-1.4, " + std::to_string(classDemoBytes("shared/document-1.pdf").size()) + " bytes", false},
        {"RDocumentInfo", documentInfoBytes(), "document info Data sheet, 829 bytes, articles 1 34"},
        {"RTiledImageProperties", tiledImagePropertiesBytes(), "tiles 2048 x 1536 by 256"},
        {"RConfigurationProfile", classDemoBytes("common/configurationprofile-1.bin"),
         "profile Cordless drill kit: Drill kit [ Drill 1..1 Batteries 0..3 Accessories 0..5 ]"
         " > Workshop > Drilling (Drill kit XL of 10)"},
        {"RConfigurationArticleGroup", classDemoBytes("common/configurationarticlegroup-1.bin"),
         "article group Batteries: 35 Spare Battery 18 V (4.0 Ah), groups "},
        {"RConfigurationArticleGroup", classDemoBytes("common/configurationarticlegroup-2.bin"),
         "article group Drill bits: 34 - (-), groups 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        auto clazz = RecordClasses::valueClass(c.className);
        ZDRInMemoryBuffer whole{std::span<const uint8_t>(c.bytes)};
        EXPECT_EQ(describe(clazz->readObject(whole)), c.expected);
        EXPECT_EQ(whole.length(), 0u);  // read to its end, nothing left over
        for (size_t cut = 0; cut < c.bytes.size(); ++cut) {
            // A view of the first bytes, not a copy: the document alone has 123,055 cuts.
            ZDRInMemoryBuffer buffer{std::span<const uint8_t>(c.bytes.data(), cut)};
            if (c.cutIsBroken) {
                EXPECT_THROW(clazz->readObject(buffer), ZDRReaderException) << "cut at " << cut;
            } else {
                auto document = std::dynamic_pointer_cast<const RDocument>(clazz->readObject(buffer));
                ASSERT_TRUE(document);
                EXPECT_EQ(document->length(), cut);
            }
        }
    }
}

// What the resource access delivers, one line per call, noted under a lock (the engine calls on its threads).
class ContentReceiver : public SupplierReceiver,
                        public DocumentReceiver,
                        public ConfigurationProfileReceiver,
                        public BulkConfigurationArticleGroupReceiver {
public:
    void setSupplier(const RecordPtr<RSupplier>& r, uint32_t, bool) override { note(describe(cast(r))); }
    void loadSupplierError(const platform::ErrorPtr& e, uint32_t id) override { error("supplier", e, id); }
    void setDocument(const RecordPtr<RDocument>& r, uint32_t, bool) override {
        std::lock_guard lock(mutex_);
        document = r;
        lines_.push_back(describe(cast(r)));
    }
    void loadDocumentError(const platform::ErrorPtr& e, uint32_t id) override { error("document", e, id); }
    void setDocumentProgress(float, uint32_t, uint32_t, uint32_t) override {}
    void loadDocumentCancelled(uint32_t) override {}
    void setConfigurationProfile(const RecordPtr<RConfigurationProfile>& r, uint32_t, bool) override {
        note(describe(cast(r)));
    }
    void loadConfigurationProfileError(const platform::ErrorPtr& e, uint32_t id) override { error("profile", e, id); }
    void setBulkConfigurationArticleGroups(const RecordsById<RConfigurationArticleGroup>& groups,
                                           const ErrorsById& errors, const FollowUpIds&) override {
        std::string line = "groups";
        for (const auto& [id, group] : groups) line += " " + std::to_string(id) + "=" + (group ? group->name() : "-");
        for (const auto& [id, e] : errors)
            line += " " + std::to_string(id) + " error " + (e ? std::to_string(e->code()) : "none");
        note(line);
    }

    std::vector<std::string> lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    RecordPtr<RDocument> document;

private:
    template <class T>
    static ZDRObjectPtr cast(const RecordPtr<T>& r) {
        return std::const_pointer_cast<T>(r);
    }
    void note(std::string line) {
        std::lock_guard lock(mutex_);
        lines_.push_back(std::move(line));
    }
    void error(const char* what, const platform::ErrorPtr& e, uint32_t id) {
        note(std::string(what) + " " + std::to_string(id) + " error " + (e ? e->domain() : "none"));
    }
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

class ContentRecordsSyncTest : public ::testing::Test {
protected:
    ModelEnvironment env;
    DemoShop shop;
    NotificationLog log;
};

TEST_F(ContentRecordsSyncTest, ASyncOfTheDemoShopDeliversThemDecodedAndACutRecordAsAnError) {
    // An article whose record the server cuts short.
    auto cut = classDemoBytes("shop-1/article-1.bin");
    cut.resize(cut.size() - 3);
    shop.server.withCatalogue([&](demo::DemoCatalogue& c) {
        c.putRecord(demo::kDemoShopId, "ARTICLE", ZDRIdent32::make(9999), {{"", std::string(cut.begin(), cut.end())}}, 11);
    });
    auto a = shop.open(nullptr, demo::kDemoShopId);
    ASSERT_TRUE(a.ra->syncWithShopId(demo::kDemoShopId));
    ASSERT_TRUE(log.waitForEnd());

    auto suppliers = a.ra->loadAllSuppliersSynchronous();
    ASSERT_TRUE(suppliers);
    std::vector<std::string> names;
    for (const auto& [key, object] : *suppliers) names.push_back(describe(object));
    EXPECT_EQ(names, (std::vector<std::string>{"supplier Ferrum Tools, Ferrum Tools (text), departments 200",
                                               "supplier Greenleaf, Greenleaf (html), departments 201",
                                               "supplier Lumina, no page, departments 202"}));
    auto informations = a.ra->loadAllInformationsSynchronous();
    ASSERT_TRUE(informations);
    names.clear();
    for (const auto& [key, object] : *informations) names.push_back(describe(object));
    EXPECT_EQ(names, (std::vector<std::string>{"information Information (cells) Demo-Shop:3 Hilfe:2", "information Über uns (html)",
                                               "information Lieferung und Rückgabe (text)",
                                               "information Service (cells) Kontakt:3 Mehr:3",
                                               "information Besuchen Sie uns (cells) Unsere Filialen:3 Das Geschäft:2"}));

    auto receiver = std::make_shared<ContentReceiver>();
    a.ra->loadSupplier(2, receiver);
    struct Articles : BulkArticleReceiver {
        void setBulkArticles(const RecordsById<RArticle>& articles, const ErrorsById& errors, const FollowUpIds&) override {
            std::string text = "articles";
            for (const auto& [id, article] : articles) text += " " + std::to_string(id);
            for (const auto& [id, e] : errors)
                text += " " + std::to_string(id) + " error " + (e ? std::to_string(e->code()) : "none");
            std::lock_guard lock(mutex);
            line = text;
        }
        std::string seen() {
            std::lock_guard lock(mutex);
            return line;
        }
        std::mutex mutex;
        std::string line;
    };
    auto articles = std::make_shared<Articles>();
    a.ra->loadBulkArticles({1, 9999}, articles);
    // The configurator's kinds are not synced (no screen reads them): their loads find nothing.
    a.ra->loadConfigurationProfile(ZDRIdent32::make(1), receiver);
    a.ra->loadBulkConfigurationArticleGroups({1, 2}, receiver);
    a.ra->loadDocument(1, receiver);  // fetched from the resource server
    ASSERT_TRUE(platform::RunLoop::runUntil([&] { return receiver->lines().size() >= 4 && !articles->seen().empty(); },
                                            std::chrono::seconds(20)));
    EXPECT_EQ(articles->seen(), "articles 1 9999 error 100100");
    auto lines = receiver->lines();
    std::sort(lines.begin(), lines.end());
    auto pdfSize = std::to_string(classDemoBytes("shared/document-1.pdf").size());
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "document %PDF-1.4, " + pdfSize + " bytes",
                         "groups 1 error 100000 2 error 100000",
                         "profile 1 error ZDRStorageError",
                         "supplier Greenleaf, Greenleaf (html), departments 201",
                     }));
    // The data sheet is a PDF that the platform opens.
    ASSERT_TRUE(receiver->document);
    const auto& blob = receiver->document->blob();
    auto pdf = platform::CGPDFDocument::createWithData(Bytes(blob.data(), blob.data() + blob.size()));
    ASSERT_TRUE(pdf);
    EXPECT_EQ(pdf->numberOfPages(), 30u);  // the drill's data sheet: a title page and 29 of technical data

    // A document info is stored with at most 255 articles; the 256th is refused and the stored one stays whole.
    RDocumentInfo info(40, std::string("Cordless Drill 18 V: data sheet"));
    for (uint32_t id = 1; id <= RDocumentInfo::kMaxArticleIds; ++id) ASSERT_TRUE(info.addArticleId(id));
    platform::ErrorPtr refused;
    EXPECT_FALSE(info.addArticleId(1000, &refused));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->code(), RDocumentInfo::kErrorTooManyArticles);
    ASSERT_TRUE(a.ra->storeDocumentInfoSynchronously(info, 40));
    auto back = a.ra->loadDocumentInfoSynchronously(40);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->identifier(), 40u);
    EXPECT_EQ(back->articleIds(), info.articleIds());
    // A name its one-byte length cannot hold is refused by the store, not cut; what was stored stays.
    EXPECT_FALSE(a.ra->storeDocumentInfoSynchronously(RDocumentInfo(40, std::string(256, 'n')), 40));
    EXPECT_EQ(a.ra->loadDocumentInfoSynchronously(40)->name(), info.name());
    a.ra->shutDown();
}

// A stored document that is no whole PDF (a transfer cut off, an error page stored in its place) is set aside
// with one log line and fetched again; damaged again after it was stored whole, it is fetched again once more (the
// store answers bad bytes as they are only when the fetch itself brought them). The reader itself takes any bytes.
TEST_F(ContentRecordsSyncTest, AStoredDocumentThatIsNoWholePdfIsFetchedAgain) {
    auto a = shop.open(nullptr, demo::kDemoShopId);
    auto load = [&](uint32_t id) {
        auto receiver = std::make_shared<ContentReceiver>();
        a.ra->loadDocument(id, receiver);
        EXPECT_TRUE(platform::RunLoop::runUntil([&] { return !receiver->lines().empty(); }, std::chrono::seconds(20)));
        return receiver->document ? std::string(receiver->document->blob().view()) : receiver->lines().at(0);
    };
    // Where the file store keeps a document: the one file holding its bytes. A fetched document reaches its
    // receiver before the store has written it, so this waits (bounded) for the file to appear; a temporary
    // file the store is still writing is not it.
    auto storedFile = [&](const std::string& bytes) {
        namespace fs = std::filesystem;
        std::string found;
        auto look = [&] {
            std::error_code ec;
            for (fs::recursive_directory_iterator it(env.path(), ec), end; !ec && it != end; it.increment(ec)) {
                std::error_code sizeError;
                if (!it->is_regular_file(sizeError) || it->path().extension() == ".tmp") continue;
                if (it->file_size(sizeError) != bytes.size() || sizeError) continue;
                std::ifstream in(it->path(), std::ios::binary);
                if (std::string(std::istreambuf_iterator<char>(in), {}) == bytes) {
                    found = it->path().string();
                    return true;
                }
            }
            return false;
        };
        platform::RunLoop::runUntil(look, std::chrono::seconds(20));
        return found;
    };
    auto asString = [](const Bytes& b) { return std::string(b.begin(), b.end()); };
    const std::string first = asString(classDemoBytes("shared/document-1.pdf")), second = asString(classDemoBytes("shared/document-2.pdf"));
    ASSERT_EQ(load(1), first);
    ASSERT_EQ(load(2), second);
    const std::string firstPath = storedFile(first), secondPath = storedFile(second);
    ASSERT_FALSE(firstPath.empty());
    ASSERT_FALSE(secondPath.empty());

    const std::string cut = first.substr(0, first.size() / 2), page = "<html><body>502 Bad Gateway</body></html>";
    std::ofstream(firstPath, std::ios::binary | std::ios::trunc) << cut;
    std::ofstream(secondPath, std::ios::binary | std::ios::trunc) << page;
    {
        testsupport::LogCapture log;
        EXPECT_EQ(load(1), first);
        EXPECT_EQ(load(2), second);
        auto lines = log.lines();
        // Named as the store knows it (below "resources/", its folders may be joined with a doubled slash).
        auto named = [](const std::string& line, const std::string& path) {
            return line.find("Damaged file ") != std::string::npos &&
                   line.find(path.substr(path.rfind("/resources/") + 1)) != std::string::npos;
        };
        ASSERT_EQ(lines.size(), 2u) << testing::PrintToString(lines);
        EXPECT_TRUE(named(lines[0], firstPath)) << lines[0];
        EXPECT_NE(lines[0].find("a PDF document cut short"), std::string::npos) << lines[0];
        EXPECT_TRUE(named(lines[1], secondPath)) << lines[1];
        EXPECT_NE(lines[1].find("no PDF document"), std::string::npos) << lines[1];
    }
    EXPECT_EQ(storedFile(first), firstPath);  // stored whole again

    // Mended fault: a stored document cut to 0 bytes was taken for a document and opened as a blank page.
    const std::string third = asString(classDemoBytes("shared/document-3.pdf"));
    ASSERT_EQ(load(3), third);
    const std::string thirdPath = storedFile(third);
    ASSERT_FALSE(thirdPath.empty());
    std::ofstream(thirdPath, std::ios::binary | std::ios::trunc).close();
    {
        testsupport::LogCapture log;
        EXPECT_EQ(load(3), third);
        auto lines = log.lines();
        ASSERT_EQ(lines.size(), 1u) << testing::PrintToString(lines);
        EXPECT_NE(lines[0].find("an empty document (0 bytes)"), std::string::npos) << lines[0];
    }

    // Mended fault: cut again in the same run, it was answered cut until the next run.
    testsupport::LogCapture log;
    std::ofstream(firstPath, std::ios::binary | std::ios::trunc) << cut;
    EXPECT_EQ(load(1), first);
    EXPECT_EQ(log.lines().size(), 1u) << testing::PrintToString(log.lines());
    a.ra->shutDown();
}

// What a load of a zoomable picture's properties answers: its size and tile size, or that it failed.
class PropertiesReceiver : public TiledImagePropertiesReceiver {
public:
    void setTiledImageProperties(const RecordPtr<RTiledImageProperties>& p, const ZDRIdentPtr&) override {
        note(describe(std::const_pointer_cast<RTiledImageProperties>(p)));
    }
    void loadTiledImagePropertiesError(const platform::ErrorPtr& e, const ZDRIdentPtr&) override {
        note("error " + (e ? e->domain() : std::string("none")));
    }
    std::string answer() const {
        std::lock_guard lock(mutex_);
        return answer_;
    }

private:
    void note(std::string text) {
        std::lock_guard lock(mutex_);
        answer_ = std::move(text);
    }
    mutable std::mutex mutex_;
    std::string answer_;
};

// Mended fault: the properties of a zoomable picture are read leniently, so a record that reads as a picture of no
// size or no tiles (a web page or garbage the image server answered with once) was stored and kept as sound: the
// zoom was refused on every later visit and nothing fetched the properties again. Such a record is answered as the
// fetch brought it, but once stored it is set aside and fetched again.
TEST_F(ContentRecordsSyncTest, StoredTiledImagePropertiesOfNoSizeAreFetchedAgain) {
    const Bytes whole = tiledImagePropertiesBytes();
    std::string noTileSize = R"(<IMAGE_PROPERTIES WIDTH="2048" HEIGHT="1536" />)";
    const struct {
        const char* what;
        std::string answer;
        const char* read;
        const char* damage;
    } cases[] = {
        {"a web page", "<html><body>Please sign in to the network</body></html>", "tiles 0 x 0 by 0",
         "without the picture's size"},
        {"garbage", std::string(64, '\x7f'), "tiles 0 x 0 by 0", "without the picture's size"},
        {"a document without a tile size", noTileSize, "tiles 2048 x 1536 by 0", "without a tile size"},
    };
    std::atomic<int> asked{0};
    std::atomic<bool> broken{true};
    std::atomic<size_t> current{0};
    testsupport::RawHttpServer images([&](int fd, const testsupport::RawHttpServer::Request&) {
        ++asked;
        testsupport::RawHttpServer::respond(fd, 200,
                                            broken ? cases[current].answer : std::string(whole.begin(), whole.end()),
                                            "text/xml");
    });
    auto a = shop.open(nullptr, demo::kDemoShopId);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.what);
        current = i;
        broken = true;
        const auto key = ZDRIdentExternal::make(images.url("/zoom/" + std::to_string(i) + "/ImageProperties.xml"));
        auto load = [&] {
            auto receiver = std::make_shared<PropertiesReceiver>();
            a.ra->loadTiledImageProperties(key, receiver);
            EXPECT_TRUE(platform::RunLoop::runUntil([&] { return !receiver->answer().empty(); }, std::chrono::seconds(20)));
            return receiver->answer();
        };
        const int before = asked.load();
        EXPECT_EQ(load(), c.read);
        // The server mended: the next visit asks it again instead of answering the stored record.
        broken = false;
        testsupport::LogCapture log;
        EXPECT_EQ(load(), "tiles 2048 x 1536 by 256");
        EXPECT_EQ(asked.load(), before + 2);
        auto lines = log.lines();
        ASSERT_EQ(lines.size(), 1u) << testing::PrintToString(lines);
        EXPECT_NE(lines[0].find(c.damage), std::string::npos) << lines[0];
        // Stored whole now: answered from the device.
        EXPECT_EQ(load(), "tiles 2048 x 1536 by 256");
        EXPECT_EQ(asked.load(), before + 2);
    }
    a.ra->shutDown();
    images.stop();
}

TEST(ContentRecordClassesTest, TheDemoBundleHasThePictureForWebAddresses) {
    platform::Bundle::setMainBundlePath(std::string(SHOPCLIENT_SOURCE_DIR) + "/data/demo");
    RURLImage found;
    ASSERT_TRUE(found.image());
    EXPECT_EQ(found.mimeTypeWithIdentifier(""), "image/png");
    EXPECT_EQ(found.image()->bitmap().width, 64);
    // Without it (another bundle) the record holds no picture.
    testsupport::TempDir empty("shopclient-bundle");
    platform::Bundle::setMainBundlePath(empty.path());
    EXPECT_EQ(RURLImage().image(), nullptr);
    platform::Bundle::setMainBundlePath("");
}

}  // namespace

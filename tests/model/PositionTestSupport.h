/*
 * Supplies the position tests with a concrete article position and with model services that read a
 * real configuration file from a temporary directory. Registering the kind hands the base class
 * two factories, one for binary records and one for soap messages, and the writing methods produce
 * what those factories take back. TestServices writes its shop entries to disk while it is
 * constructed, and its configuration then finds the file through a callback.
 */
#pragma once
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "config/ConfigHost.h"
#include "config/ZDRShopConfig.h"
#include "foundation/ZDRInMemoryBuffer.h"
#include "foundation/ZDRReader.h"
#include "foundation/ZDRWriter.h"
#include "model/AggregateServices.h"
#include "model/ModelServices.h"
#include "model/MutablePositionList.h"
#include "ModelFixtureFiles.h"
#include "support/TempDir.h"
#include "support/VectorWriter.h"
#include "webservice/TypesSchema.h"

namespace positiontest {

// An article position as the record family lays it out (kind 0, quantity, u32 article id), for the tests of
// the lists, the basket and the orders; the key of an article's position is its id, most significant byte
// first.
class TestArticlePosition : public Position {
public:
    TestArticlePosition(PositionIdent ident, uint32_t articleId, uint32_t number)
        : Position(std::move(ident), number, false), articleId_(articleId) {}
    TestArticlePosition(uint32_t articleId, uint32_t number)
        : TestArticlePosition(identForArticleId(articleId), articleId, number) {}
    // The base class is constructed first and takes its fields from the reader; the article id is
    // what follows them.
    TestArticlePosition(ZDRReader& reader, uint8_t kind) : Position(reader, kind), articleId_(reader.readUInt()) {}

    // Id 258 (0x0102) gives the key bytes 00 00 01 02. dataForIdent() lays out the same id the
    // other way round, so the two cannot be exchanged.
    static PositionIdent identForArticleId(uint32_t id) {
        uint8_t b[4] = {uint8_t(id >> 24), uint8_t(id >> 16), uint8_t(id >> 8), uint8_t(id)};
        return ZDRIdentByteArray::make(b, 4);
    }
    static void registerKind() {
        Position::registerKind(
            kArticlePositionKind,
            [](ZDRReader& r, uint8_t kind) { return std::make_shared<TestArticlePosition>(r, kind); },
            [](const webservice::types_Position& soap) -> PositionPtr {
                // The cast picks the kind: a soap position of another class gives null here, and
                // no article is made from it.
                auto* article = dynamic_cast<const webservice::types_ArticlePosition*>(&soap);
                if (!article) return nullptr;
                uint32_t id = 0;
                // Takes up to four bytes, least significant first. A shorter field leaves the high
                // bytes zero, so {5} and {5, 0, 0, 0} both mean article 5; an absent field leaves
                // 0.
                if (article->articleId())
                    for (size_t i = 0; i < 4 && i < article->articleId()->size(); ++i) id |= uint32_t((*article->articleId())[i]) << (8 * i);
                const auto& key = soap.id_() ? *soap.id_() : platform::XmlData{};
                return std::make_shared<TestArticlePosition>(ZDRIdentByteArray::make(key.data(), uint32_t(key.size())), id,
                                                             uint32_t(soap.quantity().value_or(0)));
            });
    }

    uint8_t getPolymorphicId() const override { return kArticlePositionKind; }
    std::optional<uint32_t> positionArticleId() const override { return articleId_; }
    uint32_t articleId() const { return articleId_; }
    // Makes a second position with the same key and article id; this one keeps its number.
    PositionPtr positionWithNumber(uint32_t number) const override {
        return std::make_shared<TestArticlePosition>(ident(), articleId_, number);
    }
    // Despite its name this gives the article id and not the key, as a position's key may be
    // unrelated to its article.
    ZDRData dataForIdent() const override {
        uint8_t b[4] = {uint8_t(articleId_), uint8_t(articleId_ >> 8), uint8_t(articleId_ >> 16), uint8_t(articleId_ >> 24)};
        return ZDRData::copyOf(std::span<const uint8_t>(b, 4));
    }
    std::shared_ptr<webservice::types_Position> soapPosition() const override {
        auto soap = std::make_shared<webservice::types_ArticlePosition>();
        const auto& bytes = ident()->data();
        soap->setId_(platform::XmlData(bytes.begin(), bytes.end()));
        auto data = dataForIdent();
        soap->setArticleId(platform::XmlData(data.begin(), data.end()));
        soap->setQuantity(int32_t(number()));
        return soap;
    }
    // The id goes after the base fields, the order in which the reading constructor takes them; a
    // new field has to be added to both.
    void writeToWriter(ZDRWriter& writer) const override {
        Position::writeToWriter(writer);
        writer.writeUInt(articleId_);
    }

private:
    uint32_t articleId_;
};

inline PositionPtr article(uint32_t articleId, uint32_t number) {
    return std::make_shared<TestArticlePosition>(articleId, number);
}

using modelfixtures::fixture;

using testsupport::written;

// A shop configuration holding the given entries of the shop scope ("<integer name=... />"), and the model
// services that answer it (and, when given, a resource access).
class ConfigHostStub : public config::ConfigHost {
public:
    // Matches the stem of the test.xml file that TestServices writes.
    std::optional<std::string> localUserShopConfig() override { return std::string("test"); }
    std::shared_ptr<config::ZDRApplicationConfig> applicationConfig() override { return nullptr; }
    std::string syncMessageFromError(const platform::Error*) override { return {}; }
};

class TestServices : public ModelServices {
public:
    explicit TestServices(const std::string& shopEntries = {}) {
        // The stream is a temporary and closes at the end of this statement, so the file is
        // complete before the configuration is made.
        std::ofstream(dir_ / "test.xml")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<shop xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
               "<body>"
            << shopEntries << "</body></shop>\n";
        // The callback reaches dir_ through this, so the configuration may look up files only
        // while these services live.
        config_ = std::make_shared<config::ZDRShopConfig>(host_, [this](const std::string& f) -> std::optional<std::string> {
            return dir_ / f;
        });
    }
    std::shared_ptr<config::ZDRShopConfig> config() override { return config_; }
    std::shared_ptr<ResourceAccess> ra() override { return ra_; }
    void setRa(std::shared_ptr<ResourceAccess> ra) { ra_ = std::move(ra); }

private:
    // Declared before config_, so the directory exists when the constructor body runs and goes
    // away after this object's hold on the configuration.
    testsupport::TempDir dir_{"shopclient-config"};
    std::shared_ptr<ConfigHostStub> host_ = std::make_shared<ConfigHostStub>();
    std::shared_ptr<config::ZDRShopConfig> config_;
    std::shared_ptr<ResourceAccess> ra_;
};

inline std::string maxNumberPerArticle(int value) {
    return "<integer name=\"maxNumberPerArticle\" value=\"" + std::to_string(value) + "\"/>";
}

}  // namespace positiontest

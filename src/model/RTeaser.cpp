/*
 * Turns teasers into record bytes and back, and hands out number keys for them. Reading starts in
 * the factory, which takes the type byte and lets the matching constructor read the name, the
 * image id and then its own target; writeTeaser and the writeToWriter methods produce the same
 * order. Reader and writer of a class must therefore change together, since nothing in the bytes
 * marks where a field starts. The ident counter is the state shared across calls.
 */
#include "model/RTeaser.h"
#include <atomic>
#include "foundation/ZDRInMemoryBuffer.h"
#include "foundation/ZDRReader.h"
#include "foundation/ZDRWriter.h"
#include "model/ContentReading.h"
#include "model/RArticle.h"

namespace {
// The first teaser ident of the process. Teaser aggregates are made on the main thread and on the main store's
// thread, so the counter is atomic.
constexpr uint32_t kFirstTeaserIdent = 100000;
std::atomic<uint32_t> nextTeaserIdent{kFirstTeaserIdent};
}  // namespace

// The initialisers run in the order the members are declared, name_ before imageId_, which is also
// the byte order of the record; swapping the declarations would misread it.
RTeaser::RTeaser(ZDRReader& reader) : name_(readText1(reader)), imageId_(reader.readUInt()) {}

std::string RTeaser::description() const {
    return className() + " name=" + name_ + " _imageId=" + std::to_string(imageId_);
}

void RTeaser::writeToWriter(ZDRWriter& writer) const {
    writeText1(writer, name_);
    writer.writeUInt(imageId_);
}

RArticleTeaser::RArticleTeaser() : RTeaser("RArticleTeaser", 0), articleId_(2) {}

RArticleTeaser::RArticleTeaser(ZDRReader& reader) : RTeaser(reader), articleId_(reader.readUInt()) {}

std::string RArticleTeaser::description() const {
    return RTeaser::description() + " articleId=" + std::to_string(articleId_);
}

void RArticleTeaser::writeToWriter(ZDRWriter& writer) const {
    RTeaser::writeToWriter(writer);
    writer.writeUInt(articleId_);
}

RDepartmentTeaser::RDepartmentTeaser() : RTeaser("RDepartmentTeaser", 0), departmentId_(148) {}

RDepartmentTeaser::RDepartmentTeaser(ZDRReader& reader) : RTeaser(reader), departmentId_(reader.readUInt()) {}

std::string RDepartmentTeaser::description() const {
    return RTeaser::description() + " departmentId=" + std::to_string(departmentId_);
}

void RDepartmentTeaser::writeToWriter(ZDRWriter& writer) const {
    RTeaser::writeToWriter(writer);
    writer.writeUInt(departmentId_);
}

RURLTeaser::RURLTeaser() : RTeaser("RURLTeaser", 0) {}

RURLTeaser::RURLTeaser(ZDRReader& reader) : RTeaser(reader), url_(readText1(reader)) {}

std::string RURLTeaser::description() const { return RTeaser::description() + " url=" + url_; }

void RURLTeaser::writeToWriter(ZDRWriter& writer) const {
    RTeaser::writeToWriter(writer);
    writeText1(writer, url_);
}

RTeaserPtr RTeaserFactory::createTeaserFromReader(ZDRReader& reader) {
    switch (reader.readByte()) {
        case RTeaser::kArticleTeaser: return std::make_shared<RArticleTeaser>(reader);
        case RTeaser::kDepartmentTeaser: return std::make_shared<RDepartmentTeaser>(reader);
        case RTeaser::kPlainTeaser: return std::make_shared<RTeaser>(reader);
        case RTeaser::kURLTeaser: return std::make_shared<RURLTeaser>(reader);
        default: return nullptr;
    }
}

std::vector<RTeaserPtr> RTeaserFactory::teasersFromData(uint8_t count, const ZDRData& bytes) {
    ZDRInMemoryBuffer buffer(bytes);
    std::vector<RTeaserPtr> teasers;
    // A count of 255 still ends: i reaches 255 and the test fails before the uint8_t could wrap.
    // With a count of 0 no teaser is read and the list is empty.
    for (uint8_t i = 0; i < count; ++i) {
        auto teaser = createTeaserFromReader(buffer);
        if (!teaser) throw ZDRReaderException("Unknown teaser type.");
        teasers.push_back(std::move(teaser));
    }
    return teasers;
}

void RTeaserFactory::writeTeaser(ZDRWriter& writer, const RTeaser& teaser) {
    writer.writeByte(teaser.teaserType());
    teaser.writeToWriter(writer);
}

std::shared_ptr<const ZDRIdent32> RTeaserFactory::identForTeaser(const RTeaser*) {
    // fetch_add returns the value before the addition, so the first call gets 100000 and the
    // second 100001. Relaxed order is enough, as the number guards no other data.
    return ZDRIdent32::make(nextTeaserIdent.fetch_add(1, std::memory_order_relaxed));
}

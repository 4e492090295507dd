/*
 * Reads and writes the department record, answers its fields by key and extracts its name for the
 * search index. The name is kept as stored, soft hyphens included, so that writing returns the
 * same text; they are removed or replaced each time a name is asked for. Article count and
 * visibility are resolved on each call from the warehouse choice in RecordContext, so one
 * department can answer differently once that choice changes. The id list helpers also serve the
 * article detail and configurator records.
 */
#include "model/RDepartment.h"
#include "engine/search/ZDRSearchText.h"
#include "foundation/ZDRWriter.h"
#include "model/RArticle.h"

namespace {
// U+00AD takes two bytes in UTF-8, so the search must match and skip both.
constexpr std::string_view kSoftHyphen = "\xC2\xAD";

std::string replaceSoftHyphens(const std::string& text, std::string_view with) {
    std::string out;
    out.reserve(text.size());
    size_t start = 0;
    // Each round copies the text before a mark, adds the replacement and moves start past the
    // mark. For "ab", a mark and "cd", the mark is found at 2 and start becomes 4; the tail "cd"
    // is appended after the loop, giving "abcd" or, with "- ", "ab- cd".
    for (size_t at; (at = text.find(kSoftHyphen, start)) != std::string::npos; start = at + kSoftHyphen.size()) {
        out.append(text, start, at - start);
        out += with;
    }
    out.append(text, start);
    return out;
}
}  // namespace

std::vector<uint32_t> readIdList(ZDRReader& reader) {
    uint32_t n = reader.readUInt();
    std::vector<uint32_t> ids;
    for (uint32_t i = 0; i < n; ++i) ids.push_back(reader.readUInt());
    return ids;
}

void writeIdList(ZDRWriter& writer, const std::vector<uint32_t>& ids) {
    writer.writeUInt(uint32_t(ids.size()));
    for (uint32_t id : ids) writer.writeUInt(id);
}

RDepartment::RDepartment(ZDRReader& reader) {
    name_ = readText1(reader);
    // Up to version 10 the record has no parent field; parentId_ then stays empty on reading and
    // is left out on writing, even if it was set.
    if (RecordContext::syncProtocolVersion() > 10) parentId_ = readOptionalUInt(reader);
    articleIds_ = readIdList(reader);
    childrenIds_ = readIdList(reader);
    iconId_ = readOptionalUInt(reader);
    style_ = reader.readByte();
    articleCount_ = RIntValue(reader);
    visible_ = RBooleanValue(reader);
    hasTeasers_ = reader.readBOOL();
    if (hasTeasers_) {
        teaserCount_ = reader.readByte();
        // This takes everything up to the end of the record, so the teasers must remain the last
        // field.
        teaserBytes_ = reader.readAllBytes();
    }
}

RDepartment::RDepartment(std::string name, std::vector<uint32_t> articleIds)
    : name_(std::move(name)), articleIds_(std::move(articleIds)) {}

std::string RDepartment::name() const { return replaceSoftHyphens(name_, ""); }
std::string RDepartment::nameHyphenated() const { return replaceSoftHyphens(name_, "- "); }

uint32_t RDepartment::articleCount() const {
    return articleCount_.value(RecordContext::warehouseChoice().preferredWarehouseId);
}

bool RDepartment::isVisible() const { return visible_.value(RecordContext::warehouseChoice().preferredWarehouseId); }

bool RDepartment::hasCustomDepartmentFieldsClass() { return hasCustomRecordFieldsClass("CustomRDepartmentFields"); }

void RDepartment::writeToWriter(ZDRWriter& writer) const {
    writeText1(writer, name_);
    if (RecordContext::syncProtocolVersion() > 10) writeOptionalUInt(writer, parentId_);
    writeIdList(writer, articleIds_);
    writeIdList(writer, childrenIds_);
    writeOptionalUInt(writer, iconId_);
    writer.writeByte(style_);
    articleCount_.writeToWriter(writer);
    visible_.writeToWriter(writer);
    // The flag is kept apart from the count, so a record whose teaser part is present but empty is
    // written back as it was.
    if (writer.writeBOOL(hasTeasers_)) {
        writer.writeByte(teaserCount_);
        writer.writeBytes(teaserBytes_.data(), teaserBytes_.size());
    }
}

uint16_t RDepartmentSearchIndexer::searchStringLengthEstimateFromData(const ZDRData& data) const {
    // The record starts with the name's length byte. The size test comes first so that an empty
    // record's first byte is not touched. Five bytes starting with length 5 leave only 4 for the
    // name, so the result is 0. Otherwise the estimate is the stored length, before any folding.
    if (data.size() < 1 || data[0] > data.size() - 1) return 0;
    return data[0];
}

uint16_t RDepartmentSearchIndexer::addSearchStringFromData(const ZDRData& data, uint8_t* buffer, uint32_t) const {
    if (data.size() < 1 || data[0] > data.size() - 1) return 0;
    // The text starts after the length byte. No buffer size is passed on, so the caller must
    // provide enough room for the folded name.
    return uint16_t(normalizeSearchText(reinterpret_cast<const char*>(data.data()) + 1, data[0],
                                        reinterpret_cast<char*>(buffer)));
}

platform::Value RDepartment::valueForKey(std::string_view key) const {
    auto ids = [](const std::vector<uint32_t>& list) { return platform::Value::Array(list.begin(), list.end()); };
    if (key == "name") return name();
    if (key == "nameHyphenated") return nameHyphenated();
    if (key == "parentId") return parentId_ ? platform::Value(*parentId_) : platform::Value();
    if (key == "articleIds") return ids(articleIds_);
    if (key == "childrenIds") return ids(childrenIds_);
    if (key == "iconId") return iconId_ ? platform::Value(*iconId_) : platform::Value();
    if (key == "style") return style();
    if (key == "articleCount") return articleCount();
    if (key == "isVisible") return isVisible();
    if (key == "teaserCount") return teaserCount_;
    return platform::Object::valueForKey(key);
}

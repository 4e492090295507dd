/*
 * Holds what is known about a document besides its bytes, and the articles it belongs to.
 * Identifier and timestamp are not part of the stored layout: neither the reading constructor nor
 * writeToWriter touches them, and setStoredKey supplies the identifier from the record's key. The
 * article count is stored in one byte, so the limit is enforced on adding and again on writing.
 */
#include "model/RDocumentInfo.h"
#include <algorithm>
#include "foundation/ZDRReader.h"
#include "foundation/ZDRWriter.h"
#include "model/RArticle.h"
#include "model/RPage.h"

RDocumentInfo::RDocumentInfo(ZDRReader& reader) {
    name_ = readOptionalText1(reader);
    size_ = readOptionalUInt(reader);
    uint8_t n = reader.readByte();
    for (uint8_t i = 0; i < n; ++i) articleIds_.push_back(reader.readUInt());
}

RDocumentInfo::RDocumentInfo(uint32_t identifier, std::optional<std::string> name)
    : name_(std::move(name)), identifier_(identifier) {}

// The members are listed by hand, so a new field must be added here or copies will lose it.
RDocumentInfo::RDocumentInfo(const RDocumentInfo& other)
    : ModelRecord(other), name_(other.name_), size_(other.size_), articleIds_(other.articleIds_),
      identifier_(other.identifier()), timestamp_(other.timestamp()) {}

bool RDocumentInfo::addArticleId(uint32_t articleId, platform::ErrorPtr* error) {
    // False has two meanings: a duplicate leaves the error untouched, a full list sets it. Testing
    // for the duplicate first means that adding a known article to a full list is no error.
    if (std::find(articleIds_.begin(), articleIds_.end(), articleId) != articleIds_.end()) return false;
    if (articleIds_.size() >= kMaxArticleIds) {
        if (error)
            *error = platform::makeError(kErrorDomain, kErrorTooManyArticles,
                                         "A document can belong to at most 255 articles; article " +
                                             std::to_string(articleId) + " was not added.");
        return false;
    }
    articleIds_.push_back(articleId);
    return true;
}

void RDocumentInfo::removeArticleId(uint32_t articleId) {
    // The remaining ids keep their order, and an id that is not in the list changes nothing.
    articleIds_.erase(std::remove(articleIds_.begin(), articleIds_.end(), articleId), articleIds_.end());
}

std::string RDocumentInfo::description() const {
    std::string ids;
    for (uint32_t id : articleIds_) ids += " " + std::to_string(id);
    return "RDocumentInfo name=" + name_.value_or("(null)") +
           " size=" + (size_ ? std::to_string(*size_) : "(null)") + " identifier=" + std::to_string(identifier()) +
           " timestamp=" + std::to_string(timestamp()) + " articleIds=(" + ids + " )";
}

void RDocumentInfo::writeToWriter(ZDRWriter& writer) const {
    // Checked before the first field is written, so a refused record leaves no partial output in
    // the writer.
    if (articleIds_.size() > kMaxArticleIds) throw ZDRWriterException("More than 255 article ids in a document info.");
    writeOptionalText1(writer, name_);
    writeOptionalUInt(writer, size_);
    writeCount8(writer, articleIds_.size());
    for (uint32_t id : articleIds_) writer.writeUInt(id);
}

void RDocumentInfo::setStoredKey(const ZDRIdentPtr& key) {
    if (!key) return;
    // A 32-bit key gives its number directly; another kind is parsed from its identifier text. If
    // that fails, the identifier stays as it was.
    if (auto id = std::dynamic_pointer_cast<const ZDRIdent32>(key)) {
        setIdentifier(id->id32());
    } else if (auto parsed = ZDRIdent32::withIdentifier(key->identifier())) {
        setIdentifier(parsed->id32());
    }
}

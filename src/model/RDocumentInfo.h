#pragma once
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>
#include "model/ModelRecord.h"
#include "platform/Error.h"

// What the device knows about a stored document (resource 26, local): its name, byte size and the articles it
// belongs to. The document manager makes and stores these; the resource access gives the record key back as
// `identifier` after a load, and the documents list sets `timestamp` from the stored document's state. Neither
// is part of the record's bytes; both are atomic, since their users set them on the loading thread.
//
// The record counts its articles in one byte: at most 255. addArticleId refuses the 256th with an error rather
// than let a list grow that could not be stored as it is.
class RDocumentInfo final : public ModelRecord {
public:
    static constexpr size_t kMaxArticleIds = 255;
    // The error of a refused addArticleId.
    static constexpr const char* kErrorDomain = "RDocumentInfo";
    static constexpr long kErrorTooManyArticles = 1;

    explicit RDocumentInfo(ZDRReader& reader);
    // A new info with no size and no articles.
    RDocumentInfo(uint32_t identifier, std::optional<std::string> name);
    RDocumentInfo(const RDocumentInfo& other);

    const std::optional<std::string>& name() const { return name_; }
    std::optional<uint32_t> size() const { return size_; }
    void setSize(std::optional<uint32_t> size) { size_ = size; }
    const std::vector<uint32_t>& articleIds() const { return articleIds_; }
    // Appends the id when the list does not hold it yet: true when appended. False for an id already there,
    // and false with an error (kErrorTooManyArticles) when the list holds kMaxArticleIds already.
    bool addArticleId(uint32_t articleId, platform::ErrorPtr* error = nullptr);
    // Removes every entry of the id.
    void removeArticleId(uint32_t articleId);

    uint32_t identifier() const { return identifier_.load(); }
    void setIdentifier(uint32_t identifier) const { identifier_.store(identifier); }
    uint64_t timestamp() const { return timestamp_.load(); }
    void setTimestamp(uint64_t timestamp) const { timestamp_.store(timestamp); }

    std::string description() const;
    // Refuses (ZDRWriterException) a name longer than 255 bytes and more than 255 articles; nothing is cut.
    void writeToWriter(ZDRWriter& writer) const override;
    // The document info's key is its 32-bit id.
    void setStoredKey(const ZDRIdentPtr& key) override;

private:
    std::optional<std::string> name_;
    std::optional<uint32_t> size_;
    std::vector<uint32_t> articleIds_;
    mutable std::atomic<uint32_t> identifier_{0};
    mutable std::atomic<uint64_t> timestamp_{0};
};

#pragma once
#include <optional>
#include <string>
#include <vector>
#include "engine/search/ZDRSearchIndexer.h"
#include "foundation/ZDRData.h"
#include "model/ModelRecord.h"
#include "model/RecordContext.h"
#include "platform/Object.h"

// One department of the catalogue or supplier tree (resources 4 and 29). Key-value reading answers its fields
// by their names ("childrenIds" and "articleIds" as arrays; "articleCount" and "isVisible" for the remote
// user's preferred warehouse).
class RDepartment : public ModelRecord, public platform::Object {
public:
    explicit RDepartment(ZDRReader& reader);
    // A synthetic department showing the given articles (a search result): no parent, children, icon or
    // teasers, style 0, article count 0 and visible in every warehouse.
    RDepartment(std::string name, std::vector<uint32_t> articleIds);

    // The name without soft hyphens (U+00AD); nameHyphenated breaks there with "- ".
    std::string name() const;
    std::string nameHyphenated() const;
    const std::string& rawName() const { return name_; }
    std::optional<uint32_t> parentId() const { return parentId_; }
    const std::vector<uint32_t>& articleIds() const { return articleIds_; }
    const std::vector<uint32_t>& childrenIds() const { return childrenIds_; }
    std::optional<uint32_t> iconId() const { return iconId_; }
    int style() const { return style_; }
    bool hasDetail() const { return false; }
    // For the remote user's preferred warehouse.
    uint32_t articleCount() const;
    bool isVisible() const;
    const RIntValue& articleCounts() const { return articleCount_; }
    const RBooleanValue& visibility() const { return visible_; }
    // The teaser records, as stored (their decoder belongs to the content pages): count and bytes.
    uint8_t teaserCount() const { return teaserCount_; }
    const ZDRData& teaserBytes() const { return teaserBytes_; }

    static bool hasCustomDepartmentFieldsClass();

    void writeToWriter(ZDRWriter& writer) const override;
    platform::Value valueForKey(std::string_view key) const override;

    // For writers of synthetic records.
    void setParentId(std::optional<uint32_t> id) { parentId_ = id; }
    void setChildrenIds(std::vector<uint32_t> ids) { childrenIds_ = std::move(ids); }
    void setIconId(std::optional<uint32_t> id) { iconId_ = id; }
    void setStyle(uint8_t style) { style_ = style; }
    void setArticleCounts(RIntValue counts) { articleCount_ = std::move(counts); }
    void setVisibility(RBooleanValue visible) { visible_ = std::move(visible); }

private:
    std::string name_;
    std::optional<uint32_t> parentId_;
    std::vector<uint32_t> articleIds_;
    std::vector<uint32_t> childrenIds_;
    std::optional<uint32_t> iconId_;
    uint8_t style_ = 0;
    RIntValue articleCount_{0};
    RBooleanValue visible_{true};
    bool hasTeasers_ = false;
    uint8_t teaserCount_ = 0;
    ZDRData teaserBytes_;
};

// The department's search text: its folded name from the stored bytes; a cut record is not indexed.
class RDepartmentSearchIndexer : public ZDRSearchIndexer {
public:
    uint16_t searchStringLengthEstimateFromData(const ZDRData& data) const override;
    uint16_t addSearchStringFromData(const ZDRData& data, uint8_t* buffer, uint32_t id32) const override;
};

// A u32 count and that many u32 ids. The count is not trusted to size anything: ids are appended as they
// are read, and a count beyond the record's bytes ends in the reader's exception.
std::vector<uint32_t> readIdList(ZDRReader& reader);
void writeIdList(ZDRWriter& writer, const std::vector<uint32_t>& ids);

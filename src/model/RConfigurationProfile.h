#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include "foundation/ZDRIdent.h"
#include "model/ModelRecord.h"
#include "model/RecordContext.h"

// The records of the product configurator: a profile offers groups (which nest) and definitions; a definition
// has positions; a position is filled by configuration articles, given directly or through article groups,
// between a minimum and a maximum count. Profiles are resource 31, article groups resource 32; no type bytes
// anywhere. The shop's table registers neither resource, so nothing reads them yet; the layouts exist for a
// table that does.
//
// Counts are u32 and groups nest: both are bounded as for content pages (ContentReading.h). Customer fields are
// read by the classes "CustomRConfigurationDefinitionFields" and "CustomRConfigurationArticleGroupFields" when
// the application has them; a record that says it holds such fields while the class is missing cannot be read
// further in step and is broken. Records are read once and then not changed; writeToWriter writes the layout
// back.

using RIdent32Ptr = std::shared_ptr<const ZDRIdent32>;

class RConfigurationArticle final : public ZDRSerializable {
public:
    explicit RConfigurationArticle(ZDRReader& reader);
    RConfigurationArticle(uint32_t articleId, std::optional<uint32_t> iconId, std::optional<std::string> name,
                          std::optional<std::string> description);
    const RIdent32Ptr& articleId() const { return articleId_; }
    std::optional<uint32_t> iconId() const { return iconId_; }
    const std::optional<std::string>& name() const { return name_; }
    // The description field of the record.
    const std::optional<std::string>& description() const { return description_; }
    void writeToWriter(ZDRWriter& writer) const override;

private:
    RIdent32Ptr articleId_;
    std::optional<uint32_t> iconId_;
    std::optional<std::string> name_;
    std::optional<std::string> description_;
};
using RConfigurationArticlePtr = std::shared_ptr<const RConfigurationArticle>;

class RConfigurationPosition final : public ZDRSerializable {
public:
    explicit RConfigurationPosition(ZDRReader& reader);
    const std::string& name() const { return name_; }
    uint32_t minOccurs() const { return minOccurs_; }
    uint32_t maxOccurs() const { return maxOccurs_; }
    const RIdent32Ptr& defaultConfigurationArticleId() const { return defaultArticleId_; }
    const std::vector<RIdent32Ptr>& configurationArticleGroupsIds() const { return groupIds_; }
    const std::vector<RConfigurationArticlePtr>& configurationArticles() const { return articles_; }
    void writeToWriter(ZDRWriter& writer) const override;

private:
    std::string name_;
    uint32_t minOccurs_ = 0;
    uint32_t maxOccurs_ = 0;
    RIdent32Ptr defaultArticleId_;
    std::vector<RIdent32Ptr> groupIds_;
    std::vector<RConfigurationArticlePtr> articles_;
};
using RConfigurationPositionPtr = std::shared_ptr<const RConfigurationPosition>;

class RConfigurationDefinition final : public ZDRSerializable {
public:
    explicit RConfigurationDefinition(ZDRReader& reader);
    const RIdent32Ptr& identifier() const { return identifier_; }
    const RIdent32Ptr& parentId() const { return parentId_; }
    const std::string& name() const { return name_; }
    const std::vector<RConfigurationPositionPtr>& configurationPositions() const { return positions_; }
    const RecordFieldsPtr& configurationDefinitionFields() const { return fields_; }
    static bool hasCustomConfigurationDefinitionFieldsClass();
    void writeToWriter(ZDRWriter& writer) const override;

private:
    RIdent32Ptr identifier_;
    RIdent32Ptr parentId_;
    std::string name_;
    std::vector<RConfigurationPositionPtr> positions_;
    RecordFieldsPtr fields_;
};
using RConfigurationDefinitionPtr = std::shared_ptr<const RConfigurationDefinition>;

class RConfigurationGroup final : public ZDRSerializable {
public:
    explicit RConfigurationGroup(ZDRReader& reader);
    const RIdent32Ptr& identifier() const { return identifier_; }
    const std::string& name() const { return name_; }
    const std::vector<std::shared_ptr<const RConfigurationGroup>>& configurationGroups() const { return groups_; }
    // (Spelled as the screens know it.)
    const std::vector<RConfigurationDefinitionPtr>& configuratioDefinitions() const { return definitions_; }
    void writeToWriter(ZDRWriter& writer) const override;

private:
    RIdent32Ptr identifier_;
    std::string name_;
    std::vector<std::shared_ptr<const RConfigurationGroup>> groups_;
    std::vector<RConfigurationDefinitionPtr> definitions_;
};
using RConfigurationGroupPtr = std::shared_ptr<const RConfigurationGroup>;

// One configurator (resource 31).
class RConfigurationProfile final : public ModelRecord {
public:
    explicit RConfigurationProfile(ZDRReader& reader);
    const std::string& name() const { return name_; }
    const std::vector<RConfigurationDefinitionPtr>& configurationDefinitions() const { return definitions_; }
    const std::vector<RConfigurationGroupPtr>& configurationGroups() const { return groups_; }
    void writeToWriter(ZDRWriter& writer) const override;

private:
    std::string name_;
    std::vector<RConfigurationDefinitionPtr> definitions_;
    std::vector<RConfigurationGroupPtr> groups_;
};

// A group of choosable articles (resource 32); its group ids stay plain numbers.
class RConfigurationArticleGroup final : public ModelRecord {
public:
    explicit RConfigurationArticleGroup(ZDRReader& reader);
    const std::string& name() const { return name_; }
    const std::vector<RConfigurationArticlePtr>& configurationArticles() const { return articles_; }
    const std::vector<uint32_t>& configurationArticleGroupsIds() const { return groupIds_; }
    const RecordFieldsPtr& configurationArticleGroupFields() const { return fields_; }
    static bool hasCustomConfigurationArticleGroupFieldsClass();
    void writeToWriter(ZDRWriter& writer) const override;

private:
    std::string name_;
    std::vector<RConfigurationArticlePtr> articles_;
    std::vector<uint32_t> groupIds_;
    RecordFieldsPtr fields_;
};

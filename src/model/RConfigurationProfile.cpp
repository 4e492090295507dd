/*
 * Reads and writes the configurator's records as trees. The two top-level records open a nesting
 * scope and read their parts through readList, which constructs each element straight from the
 * same reader, so the constructors call one another down to the articles. The writers go down the
 * same tree through writeList. As every element reads exactly its own bytes and no more, each
 * constructor must match its writer field by field; one slip shifts everything read after it. An
 * exception in a deep element ends the reading of the whole record.
 */
#include "model/RConfigurationProfile.h"
#include "foundation/ZDRReader.h"
#include "foundation/ZDRWriter.h"
#include "model/ContentReading.h"
#include "model/RArticle.h"
#include "model/RDepartment.h"
#include "model/RPage.h"

namespace {
// These names are the keys by which the fields classes are looked up. Reading and the hasCustom...
// queries share them, so both ask for the same class.
constexpr const char* kDefinitionFieldsClass = "CustomRConfigurationDefinitionFields";
constexpr const char* kArticleGroupFieldsClass = "CustomRConfigurationArticleGroupFields";

RIdent32Ptr readIdent(ZDRReader& reader) { return ZDRIdent32::make(reader.readUInt()); }

// A u32 count and that many elements, each one nesting level.
template <class T>
std::vector<std::shared_ptr<const T>> readList(ZDRReader& reader) {
    uint32_t n = readContentCount(reader);
    std::vector<std::shared_ptr<const T>> list;
    for (uint32_t i = 0; i < n; ++i) {
        // The scope lasts for one element, so siblings do not add up; only elements within
        // elements go deeper.
        ContentNestingScope scope;
        list.push_back(std::make_shared<T>(reader));
    }
    return list;
}

template <class T>
void writeList(ZDRWriter& writer, const std::vector<std::shared_ptr<const T>>& list) {
    writer.writeUInt(uint32_t(list.size()));
    for (const auto& each : list) each->writeToWriter(writer);
}

// The has-fields flag and the customer's fields. Without the customer's class their bytes cannot be skipped.
RecordFieldsPtr readFields(ZDRReader& reader, const char* className) {
    if (!reader.readBOOL()) return nullptr;
    // A null result is treated as a missing class, so null from this function is left to mean that
    // the record has no customer fields.
    auto fields = readCustomRecordFields(className, reader);
    if (!fields) throwBrokenRecord(std::string("Customer fields without the class ") + className + ".");
    return fields;
}

void writeFields(ZDRWriter& writer, const RecordFieldsPtr& fields) {
    // The flag comes from the pointer itself: null writes a false flag alone, which readFields
    // turns back into null.
    if (writer.writeBOOL(fields != nullptr)) fields->writeToWriter(writer);
}
}  // namespace

RConfigurationArticle::RConfigurationArticle(ZDRReader& reader) {
    articleId_ = readIdent(reader);
    iconId_ = readOptionalUInt(reader);
    name_ = readOptionalText1(reader);
    description_ = readOptionalText1(reader);
}

RConfigurationArticle::RConfigurationArticle(uint32_t articleId, std::optional<uint32_t> iconId,
                                             std::optional<std::string> name, std::optional<std::string> description)
    : articleId_(ZDRIdent32::make(articleId)), iconId_(iconId), name_(std::move(name)),
      description_(std::move(description)) {}

void RConfigurationArticle::writeToWriter(ZDRWriter& writer) const {
    // The ident is used without a null test because both constructors set it; a further
    // constructor has to do so too.
    writer.writeUInt(articleId_->id32());
    writeOptionalUInt(writer, iconId_);
    writeOptionalText1(writer, name_);
    writeOptionalText1(writer, description_);
}

RConfigurationPosition::RConfigurationPosition(ZDRReader& reader) {
    name_ = readText1(reader);
    minOccurs_ = reader.readUInt();
    maxOccurs_ = reader.readUInt();
    defaultArticleId_ = readIdent(reader);
    // The ids are stored as plain numbers and wrapped here, which is why the writer unwraps them
    // itself instead of calling writeIdList. The layout is the same: groups 7 and 9 are written as
    // 2, 7, 9.
    for (uint32_t id : readIdList(reader)) groupIds_.push_back(ZDRIdent32::make(id));
    articles_ = readList<RConfigurationArticle>(reader);
}

void RConfigurationPosition::writeToWriter(ZDRWriter& writer) const {
    writeText1(writer, name_);
    writer.writeUInt(minOccurs_);
    writer.writeUInt(maxOccurs_);
    writer.writeUInt(defaultArticleId_->id32());
    writer.writeUInt(uint32_t(groupIds_.size()));
    for (const auto& id : groupIds_) writer.writeUInt(id->id32());
    writeList(writer, articles_);
}

RConfigurationDefinition::RConfigurationDefinition(ZDRReader& reader) {
    identifier_ = readIdent(reader);
    if (reader.readBOOL()) parentId_ = readIdent(reader);
    name_ = readText1(reader);
    positions_ = readList<RConfigurationPosition>(reader);
    // The customer fields come last and may fail the record, in which case no definition is built,
    // although its positions were already read.
    fields_ = readFields(reader, kDefinitionFieldsClass);
}

bool RConfigurationDefinition::hasCustomConfigurationDefinitionFieldsClass() {
    // Tells whether the application has the class, not whether a given definition carries fields;
    // for that, test configurationDefinitionFields() for null.
    return hasCustomRecordFieldsClass(kDefinitionFieldsClass);
}

void RConfigurationDefinition::writeToWriter(ZDRWriter& writer) const {
    writer.writeUInt(identifier_->id32());
    // Null stands for no parent, the state the reader leaves behind when the flag is clear.
    if (writer.writeBOOL(parentId_ != nullptr)) writer.writeUInt(parentId_->id32());
    writeText1(writer, name_);
    writeList(writer, positions_);
    writeFields(writer, fields_);
}

RConfigurationGroup::RConfigurationGroup(ZDRReader& reader) {
    identifier_ = readIdent(reader);
    name_ = readText1(reader);
    // This constructor calls itself through readList, and the recursion ends at a group whose
    // group count is 0. Subgroups come complete before the group's own definitions: a group
    // holding one empty subgroup is stored as id, name, 1, then the subgroup's id, name, 0, 0,
    // then the outer definition count 0.
    groups_ = readList<RConfigurationGroup>(reader);
    definitions_ = readList<RConfigurationDefinition>(reader);
}

void RConfigurationGroup::writeToWriter(ZDRWriter& writer) const {
    writer.writeUInt(identifier_->id32());
    writeText1(writer, name_);
    writeList(writer, groups_);
    writeList(writer, definitions_);
}

RConfigurationProfile::RConfigurationProfile(ZDRReader& reader) {
    // It must be declared before the first list and stays open to the end of the constructor. A
    // group within a group is thus read with three scopes open: this one and one for each group.
    ContentNestingScope scope;  // one budget for the whole record
    name_ = readText1(reader);
    definitions_ = readList<RConfigurationDefinition>(reader);
    groups_ = readList<RConfigurationGroup>(reader);
}

void RConfigurationProfile::writeToWriter(ZDRWriter& writer) const {
    writeText1(writer, name_);
    writeList(writer, definitions_);
    writeList(writer, groups_);
}

RConfigurationArticleGroup::RConfigurationArticleGroup(ZDRReader& reader) {
    // This record is read on its own and not as part of a profile, so it opens the outermost scope
    // itself; each article adds a second.
    ContentNestingScope scope;
    name_ = readText1(reader);
    articles_ = readList<RConfigurationArticle>(reader);
    groupIds_ = readIdList(reader);
    fields_ = readFields(reader, kArticleGroupFieldsClass);
}

bool RConfigurationArticleGroup::hasCustomConfigurationArticleGroupFieldsClass() {
    return hasCustomRecordFieldsClass(kArticleGroupFieldsClass);
}

void RConfigurationArticleGroup::writeToWriter(ZDRWriter& writer) const {
    writeText1(writer, name_);
    writeList(writer, articles_);
    writeIdList(writer, groupIds_);
    writeFields(writer, fields_);
}

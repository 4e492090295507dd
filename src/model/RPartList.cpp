/*
 * Reads and writes a part list record: the reading constructor and writeToWriter go through the
 * fields in the same order, so a change to one needs the same change in the other.
 */
#include "model/RPartList.h"
#include "foundation/ZDRReader.h"
#include "foundation/ZDRWriter.h"
#include "model/RArticle.h"

RPartList::RPartList(ZDRReader& reader) {
    id_bytes_ = reader.copyData();
    name_ = readText1(reader);
    uint8_t n = reader.readByte();
    // The 8-bit index cannot wrap: n is at most 255, and the loop ends once i equals n.
    for (uint8_t i = 0; i < n; ++i) articleIds_.push_back(ZDRIdent32::make(reader.readUInt()));
}

RPartList::RPartList(ZDRData id, std::string name, const std::vector<uint32_t>& articleIds)
    : id_bytes_(std::move(id)), name_(std::move(name)) {
    for (uint32_t each : articleIds) articleIds_.push_back(ZDRIdent32::make(each));
}

bool RPartList::partListContainsIdent(const ZDRIdent& ident) const {
    for (const auto& each : articleIds_)
        if (each->compare(ident) == 0) return true;
    return false;
}

void RPartList::writeToWriter(ZDRWriter& writer) const {
    writer.writeData(id_bytes_);
    writeText1(writer, name_);
    writeCount8(writer, articleIds_.size());
    for (const auto& each : articleIds_) writer.writeUInt(each->id32());
}

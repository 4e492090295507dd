/*
 * Turns a counted run of 32-bit ids into a vector and back, keeping order and duplicates; zero ids
 * mean just the count.
 */
#include "model/RIdList.h"
#include "foundation/ZDRReader.h"
#include "foundation/ZDRWriter.h"

RIdList::RIdList(ZDRReader& reader) {
    uint32_t count = reader.readUInt();
    for (uint32_t i = 0; i < count; ++i) ids_.push_back(reader.readUInt());
}

void RIdList::writeToWriter(ZDRWriter& writer) const {
    writer.writeUInt(uint32_t(ids_.size()));
    for (uint32_t id : ids_) writer.writeUInt(id);
}

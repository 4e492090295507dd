/*
 * Keeps whatever readAllBytes returns and writes it back with no length of its own in front.
 */
#include "model/RRawRecord.h"
#include "foundation/ZDRReader.h"
#include "foundation/ZDRWriter.h"

RRawRecord::RRawRecord(ZDRReader& reader) : bytes_(reader.readAllBytes()) {}

void RRawRecord::writeToWriter(ZDRWriter& writer) const {
    if (!bytes_.empty()) writer.writeBytes(bytes_.data(), bytes_.size());
}

/*
 * Both directions use the length-prefixed string form; a missing text becomes empty.
 */
#include "model/StringRecord.h"
#include "foundation/ZDRReader.h"
#include "foundation/ZDRWriter.h"

StringRecord::StringRecord(ZDRReader& reader) : text_(reader.copyString().value_or(std::string())) {}

void StringRecord::writeToWriter(ZDRWriter& writer) const { writer.writeNSString(text_); }

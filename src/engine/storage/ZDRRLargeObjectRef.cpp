/*
 * Converts a large object's file path to and from its stored record; the reading constructor and
 * writeToWriter must keep the same string layout.
 */
#include "engine/storage/ZDRRLargeObjectRef.h"
#include "foundation/ZDRGenericStreamWriter.h"
#include "foundation/ZDRReader.h"
#include "foundation/ZDRWriter.h"

ZDRRLargeObjectRef::ZDRRLargeObjectRef(ZDRReader& reader) {
    auto path = reader.copyString();
    if (!path) throw ZDRReaderException("ZDRRLargeObjectRef: the file path is not UTF-8");
    filePath_ = std::move(*path);
}

void ZDRRLargeObjectRef::writeToWriter(ZDRWriter& writer) const { writer.writeNSString(filePath_); }

ZDRData ZDRRLargeObjectRef::copyData() const {
    ZDRNSMutableDataWriter writer;
    writeToWriter(writer);
    return writer.copyZDRData();
}

ZDRValueClassPtr ZDRRLargeObjectRef::valueClass() {
    // Built on the first call and shared afterwards; threads that arrive during that call wait for
    // it to finish.
    static const ZDRValueClassPtr instance = ZDRValueClass::of<ZDRRLargeObjectRef>("ZDRRLargeObjectRef");
    return instance;
}

#pragma once

class ZDRReader;
class ZDRWriter;

// Every stored or synchronised object. Its constructor from a ZDRReader (initWithReader:) reads
// its fields in its own order; writeToWriter writes the same fields in the same order. Nothing marks where
// a record ends: a reader given bytes of another layout reads wrong values or raises ZDRReaderException.
class ZDRSerializable {
public:
    virtual ~ZDRSerializable() = default;
    virtual void writeToWriter(ZDRWriter& writer) const = 0;
};

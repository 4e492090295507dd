/*
 * Enforces the bounds on nested content records with two per-thread counters, and reports each
 * violation as a ZDRReaderException.
 */
#include "model/ContentReading.h"
#include "foundation/ZDRReader.h"

namespace {
// A broken record: the reader's exception, as for every other record.
[[noreturn]] void throwBrokenContent(const std::string& reason) { throw ZDRReaderException(reason); }

thread_local int nestingDepth = 0;
thread_local uint32_t elementsRead = 0;
}  // namespace

ContentNestingScope::ContentNestingScope() {
    if (nestingDepth == 0) elementsRead = 0;
    if (nestingDepth >= kMaxContentNesting) throwBrokenContent("Content elements nested too deep.");
    if (elementsRead >= kMaxContentElements) throwBrokenContent("Too many content elements in one record.");
    // Raised only after both checks: a constructor that throws gets no destructor call, so a depth
    // raised earlier would never come down. The 32nd nested scope passes, the 33rd throws.
    ++nestingDepth;
    ++elementsRead;
}

ContentNestingScope::~ContentNestingScope() { --nestingDepth; }

uint32_t readContentCount(ZDRReader& reader) {
    uint32_t n = reader.readUInt();
    if (n > kMaxContentChildren) throwBrokenContent("Child count " + std::to_string(n) + " is beyond the bound.");
    return n;
}

void throwUnknownContentType(const char* family, uint8_t type) {
    throwBrokenContent(std::string("Unknown ") + family + " type " + std::to_string(type) + ".");
}

/*
 * Frees the caller's byte block with std::free when construction asked for it, so such a block
 * must come from malloc, and makes both character accessors raise instead of reading characters.
 */
#include "foundation/ZDR1BString.h"
#include <cstdlib>
#include "platform/Exception.h"

ZDR1BString::~ZDR1BString() {
    if (freeWhenDone_) std::free(const_cast<uint8_t*>(data_));
}

char16_t ZDR1BString::characterAtIndex(uint32_t) const {
    throw platform::Exception(platform::kInternalInconsistencyException,
                              "ZDR1BString does not support characterAtIndex:");
}

void ZDR1BString::getCharacters(char16_t*, uint32_t, uint32_t) const {
    throw platform::Exception(platform::kInternalInconsistencyException,
                              "ZDR1BString does not support getCharacters:range:");
}

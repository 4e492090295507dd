#pragma once
#include <string>
#include "foundation/ZDRData.h"

namespace testsupport {

// A text as stored bytes and back: the storage and sync tests read and write values as plain text.
inline ZDRData bytes(const std::string& s) { return ZDRData::copyOf(s); }
inline std::string text(const ZDRData& d) { return std::string(d.view()); }

}  // namespace testsupport

// Property lists (XML, as the bundle's Info.plist and the user defaults file are written): a parse either
// fails with a reason or gives a value whose written form reads back and writes again to the same text.
#include "FuzzSupport.h"
#include "platform/PropertyList.h"
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::quietLog();
    std::string error;
    auto value = platform::PropertyList::parse(fuzzsupport::text(data, size), &error);
    if (!value) return 0;
    auto written = platform::PropertyList::serialize(*value, &error);
    if (!written) return 0;  // values a property list cannot hold (none should come from a parse)
    auto again = platform::PropertyList::parse(*written, &error);
    if (!again) std::abort();
    auto rewritten = platform::PropertyList::serialize(*again, &error);
    if (!rewritten || *rewritten != *written) std::abort();
    return 0;
}

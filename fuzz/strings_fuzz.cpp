// String tables (".strings" files of the bundle's language folders, UTF-8 or UTF-16 with a byte order mark).
#include "FuzzSupport.h"
#include "platform/StringsFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::quietLog();
    std::string error;
    auto table = platform::StringsFile::parse(fuzzsupport::text(data, size), &error);
    if (table) {
        size_t total = 0;
        for (const auto& [key, value] : *table) total += key.size() + value.size();
        (void)total;
    }
    return 0;
}

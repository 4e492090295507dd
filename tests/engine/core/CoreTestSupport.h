#pragma once
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>
#include "foundation/ZDRWriter.h"
#include "platform/Directories.h"

namespace coretest {

// Points the platform's data directory at a fresh temporary directory while it lives.
class TempDataDirectory {
public:
    TempDataDirectory() {
        std::string templ = (std::filesystem::temp_directory_path() / "core-test-XXXXXX").string();
        path_ = mkdtemp(templ.data());
        platform::Directories::setDataDirectory(path_);
    }
    ~TempDataDirectory() {
        platform::Directories::setDataDirectory("");
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Collects written bytes.
class VectorWriter : public ZDRWriter {
public:
    void writeRaw(const void* bytes, uint32_t length) override {
        auto* p = static_cast<const uint8_t*>(bytes);
        data.insert(data.end(), p, p + length);
    }
    std::vector<uint8_t> data;
};

}  // namespace coretest

#pragma once
#include <string>

namespace platform {

// The standard directories, with the numbers the engine stores for them (a domain's data directory).
enum class StandardDirectory : unsigned {
    Documents = 9,
    Caches = 13,
};

// Where the application keeps its data. One data directory holds everything:
//   SHOPCLIENT_HOME when set, else $XDG_DATA_HOME/shopclient, else ~/.local/share/shopclient;
// below it "Documents", "Library/Caches" and "tmp". Directories are made (mode 0700) when first asked for.
// Tests set their own data directory with `setDataDirectory`. All functions may be called from any thread.
class Directories {
public:
    static std::string dataDirectory();
    static std::string documentsDirectory();
    static std::string cachesDirectory();
    static std::string temporaryDirectory();
    // The directory of a standard-directory number; empty for a number that names none (0: not set).
    static std::string directory(StandardDirectory which);
    static std::string directory(unsigned number);

    // Overrides the data directory for this process (tests); an empty path goes back to the environment.
    static void setDataDirectory(const std::string& path);

    // Makes `path` and its missing parents (new ones with mode 0700). True when it is a directory afterwards.
    static bool ensureDirectory(const std::string& path, std::string* error = nullptr);
};

}  // namespace platform

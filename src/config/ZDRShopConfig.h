#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include "config/ConfigHost.h"
#include "config/ConfigValues.h"
#include "platform/Error.h"
#include "platform/FileStamp.h"
#include "platform/Object.h"
#include "platform/Mutex.h"

namespace config {

class ZDRShopConfiguration_cellConfiguration;
class ZDRShopConfiguration_configuredColor;
class ZDRShopConfiguration_configuredRect;
class ZDRShopConfiguration_configuredFont;

// The areas of the shop whose settings the configuration keeps apart; the shop scope is the fallback of
// every other one.
enum ZDRShopConfigScope : int {
    kScopeShop = 0,
    kScopeAccount = 1,
    kScopeCatalog = 2,
    kScopeCheckout = 3,
    kScopeInfo = 4,
    kScopeSearch = 5,
};
inline constexpr int kScopeCount = 6;

inline constexpr const char* kShopConfigErrorDomain = "ZDRShopConfig";
enum ShopConfigErrorCode : long {
    kShopConfigInvalidName = 1,      // a configuration name that is no plain file name
    kShopConfigFileMissing = 2,      // no "<name>.xml" in the bundle
    kShopConfigFileUnreadable = 3,   // cannot be read, or empty
    kShopConfigNotXml = 4,           // not well-formed, a DOCTYPE, too large or too deep, no root
    kShopConfigInvalidEntry = 5,     // an entry with a missing attribute or a value of the wrong form (skipped)
    kShopConfigInvalidCell = 6,      // an element of a cell with an unknown or unsuitable xsi:type (left out)
    kShopConfigExtendsCycle = 7,     // a configuration that extends itself, directly or through others
    kShopConfigNotShop = 8,          // XML whose root element is not "shop": not a shop configuration
    kShopConfigNoneNamed = 9,        // neither the profile nor the application configuration names one
};

// The array a cell configuration entry becomes: the element configurations of the cell.
using CellConfiguration = std::vector<std::shared_ptr<platform::Object>>;

// The look, texts and switches of the current shop: typed, named entries per scope, read from the bundle
// file "<name>.xml" whose name is the local user's shop configuration name. A file may extend a parent
// ("extends"), whose entries it overrides. The getters never fail: a missing entry gives the type's default.
//
// A file (or one of its parents) that is missing, not XML, not a shop (another root element), or extends itself
// fails the load: the configuration
// in force stays untouched and the load reports why. An invalid entry (a missing attribute, a value of the
// wrong form, a font that cannot be made) is skipped with a warning naming its file and line, and the other
// entries load; so is an element of a cell configuration whose xsi:type names no suitable type. Created and
// reloaded on the main thread; a reload swaps the whole set of entries at once, so readers never see a
// half-loaded one.
class ZDRShopConfig : public platform::Object {
public:
    // Where files come from: a file name ("demo.xml") to a readable path, none when there is no such file.
    using ResourceLocator = std::function<std::optional<std::string>(const std::string& fileName)>;
    // Turns a cell configuration into the element configurations that views draw. Until one is installed
    // (by the configured element model), the array holds the cell's configured element objects as read.
    using CellConfigurationConverter = std::function<CellConfiguration(const ZDRShopConfiguration_cellConfiguration&)>;
    // Whether a font of the given name can be made; a named font entry that cannot is skipped like any invalid
    // entry (the system fonts always can). This is the hook through which the UI layer's font system answers,
    // in production as in tests; the system has no font system yet, and until one installs the hook every
    // name is taken.
    using FontAvailability = std::function<bool(const std::string& fontName)>;

    // Registers the schema namespaces, then loads the host's configuration. `locator` defaults to the main
    // bundle's resources.
    explicit ZDRShopConfig(std::weak_ptr<ConfigHost> host, ResourceLocator locator = {});

    // Loads the configuration that the local user names, unless it is the one loaded. Returns the reason when
    // that load failed (the previous configuration then stays, and the next call tries again); null when it
    // succeeded or there was nothing to do. A failure is logged here, once: a configuration that failed is not
    // read (nor logged) again while none of the files it read (or looked for) has changed in size or time of
    // modification, and the call answers the same reason again. When no configuration was loaded before, the application
    // configuration's start configuration ("fallbackShopConfig") is loaded in its place, still answering the error.
    platform::ErrorPtr updateConfig();
    // The error of the last load that failed since the last successful one, or null.
    platform::ErrorPtr lastError() const;
    // What the last successful load skipped: one text per entry, naming file, line and reason.
    std::vector<std::string> skippedEntries() const;
    // The name of the configuration in force; none before the first successful load.
    std::optional<std::string> shopConfig() const;
    // How many configurations were loaded in this process, by any instance. A setting read once and kept is read
    // again when this count has moved: the entries it came from may be another shop's now.
    static uint64_t loadCount();

    // Getters: the value of the entry of that type, scope and name; otherwise the type's default, with
    // `successful` (when given) telling which. Scopes outside 0 to 5 give the default.
    bool getBoolean(int scope, std::string_view name, bool* successful = nullptr) const;
    Color getColor(int scope, std::string_view name, bool* successful = nullptr) const;
    float getFloat(int scope, std::string_view name, bool* successful = nullptr) const;
    ZDRShopConfigPoint getPoint(int scope, std::string_view name, bool* successful = nullptr) const;
    ZDRShopConfigRect getRect(int scope, std::string_view name, bool* successful = nullptr) const;
    Font getFont(int scope, std::string_view name, bool* successful = nullptr) const;
    int32_t getInteger(int scope, std::string_view name, bool* successful = nullptr) const;
    std::string getString(int scope, std::string_view name, bool* successful = nullptr) const;
    CellConfiguration getCellConfiguration(int scope, std::string_view name, bool* successful = nullptr) const;

    // A string entry used as a format (image name formats and the like), filled with `args`. Configuration
    // texts are data: only "%@", "%N$@" and "%%" are directives, so a format that does not match its
    // arguments can never read arguments that are not there. A missing entry gives the default string.
    std::string getFormattedString(int scope, std::string_view name, const std::vector<std::string>& args,
                                   bool* successful = nullptr) const;

    // Defaults of the getters.
    static Color defaultColor() { return Color{0, 1, 0, 1}; }  // opaque pure green: a missing colour shows
    // What getColor answers for a missing entry: defaultColor() while a configuration is in force. With none in
    // force (neither the named one nor the application's start configuration could be read) every colour would be
    // that green, texts and their grounds alike, and nothing could be read: a plain look stands in, dark for a
    // colour whose name says it is a text's or a title's, white for every other.
    Color missingColor(std::string_view name) const;
    static Font defaultFont() { return Font{Font::Kind::System, {}, 24}; }
    static constexpr const char* kDefaultString = "????";

    // Conversions of schema values, for the configured element model. The schema reads "INF", "NaN" and numbers
    // beyond a float as such; drawn, one of them would put the cell's whole drawing into an error state (every
    // element after it left out), so a number that is not finite is read as absent (logged).
    static std::optional<float> finiteCellNumber(std::optional<float> value);
    static Color colorFromConfiguredColor(const ZDRShopConfiguration_configuredColor& color);
    static ZDRShopConfigRect rectFromConfiguredRect(const ZDRShopConfiguration_configuredRect& rect);
    // A font without a size above 0 (absent, or no number) takes the system font's standard size (logged).
    static Font fontFromConfiguredFont(const ZDRShopConfiguration_configuredFont& font);

    static void setCellConfigurationConverter(CellConfigurationConverter converter);
    static void setFontAvailability(FontAvailability availability);

    // The scope number of a scope element name ("shop" included), -1 for any other name.
    static int scopeNamed(std::string_view name);

    struct Entries;

private:
    std::shared_ptr<const Entries> entries() const;
    // Reads the named file (and its parents) and puts it in force; the reason when it cannot be read. `again`
    // tells that the reason is the one of an earlier failure whose files are unchanged (nothing was read).
    platform::ErrorPtr load(const std::string& name, bool& again);

public:
    // A file a load read or looked for, as it was then: where it was found (none: missing) and its stamp (none:
    // nothing to be looked at there).
    struct FileSeen {
        std::string fileName;
        std::optional<std::string> path;
        std::optional<platform::FileStamp> stamp;
        bool operator==(const FileSeen&) const = default;
    };

private:
    struct FailedLoad {
        std::vector<FileSeen> files;
        platform::ErrorPtr error;
    };

    std::weak_ptr<ConfigHost> host_;
    ResourceLocator locator_;
    mutable platform::Mutex mutex_;
    std::shared_ptr<const Entries> entries_ SC_GUARDED_BY(mutex_);
    std::optional<std::string> shopConfig_ SC_GUARDED_BY(mutex_);
    platform::ErrorPtr lastError_ SC_GUARDED_BY(mutex_);
    std::vector<std::string> skippedEntries_ SC_GUARDED_BY(mutex_);
    // The configurations whose last load failed, by name.
    std::map<std::string, FailedLoad, std::less<>> failedLoads_ SC_GUARDED_BY(mutex_);
};

// The entries of one loaded configuration: per type, one table per scope.
struct ZDRShopConfig::Entries {
    template <class T>
    using Scoped = std::array<std::map<std::string, T, std::less<>>, kScopeCount>;
    Scoped<bool> booleans;
    Scoped<Color> colors;
    Scoped<float> floats;
    Scoped<ZDRShopConfigPoint> points;  // the file has no point entry: these stay empty
    Scoped<ZDRShopConfigRect> rects;
    Scoped<Font> fonts;
    Scoped<int32_t> integers;
    Scoped<std::string> strings;
    Scoped<CellConfiguration> cells;
};

}  // namespace config

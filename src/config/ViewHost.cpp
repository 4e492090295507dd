/*
 * Keeps the process-wide view host and toolkit, and turns shop configuration entries into colours,
 * fonts and images. A ConfigLook takes its configuration from the current host or from its caller,
 * and its reads pass through the found flag of the configuration's getters. Plain reads answer
 * none for an absent entry, while the OrDefault forms put a default in its place.
 */
#include "config/ViewHost.h"
#include <set>
#include "config/ConfigLook.h"
#include "config/ZDRShopConfig.h"
#include "platform/Log.h"
#include "platform/Mutex.h"

namespace config {

namespace {
// A static inside a function is built on first use, so the slot is ready even for code that runs
// during static initialisation. Being weak, it yields none once the host's owner lets go.
std::weak_ptr<ViewHost>& hostSlot() {
    static std::weak_ptr<ViewHost> host;
    return host;
}
// Unlike the host, the toolkit is owned by its slot and lives until another is set.
std::shared_ptr<ViewToolkit>& toolkitSlot() {
    static std::shared_ptr<ViewToolkit> toolkit;
    return toolkit;
}
// The pictures named missing so far, by entry and picture.
platform::Mutex namedImagesMutex;
// The line break between entry and picture keeps pairs apart that would otherwise run together,
// such as "ab" with "c" and "a" with "bc".
std::set<std::string> namedMissingImages SC_GUARDED_BY(namedImagesMutex);
}  // namespace

std::string ViewHost::applicationURL(const std::string& path) {
    std::string scheme = ConfigLook(shopConfig()).string(kScopeInfo, "URLscheme").value_or(ZDRShopConfig::kDefaultString);
    return scheme + "://" + path;
}

std::shared_ptr<ViewHost> ViewHost::current() { return hostSlot().lock(); }
void ViewHost::setCurrent(std::weak_ptr<ViewHost> host) { hostSlot() = std::move(host); }

std::shared_ptr<ViewToolkit> ViewToolkit::current() { return toolkitSlot(); }
void ViewToolkit::setCurrent(std::shared_ptr<ViewToolkit> toolkit) { toolkitSlot() = std::move(toolkit); }

platform::UIColorPtr uiColor(const Color& color) {
    return platform::UIColor::colorWithRed(color.red, color.green, color.blue, color.alpha);
}

platform::UIFontPtr uiFont(const Font& font) {
    switch (font.kind) {
    case Font::Kind::System:
        return platform::UIFont::systemFontOfSize(font.size);
    case Font::Kind::BoldSystem:
        return platform::UIFont::boldSystemFontOfSize(font.size);
    case Font::Kind::ItalicSystem:
        return platform::UIFont::italicSystemFontOfSize(font.size);
    case Font::Kind::Named:
        return platform::UIFont::fontWithName(font.name, font.size);
    }
    // Reached only when the kind holds a number outside the enumeration, since each case above
    // returns.
    return nullptr;
}

ConfigLook::ConfigLook() {
    // The configuration is shared from here on, so this object keeps reading the same one even if
    // the host later changes its own.
    if (auto host = ViewHost::current()) config_ = host->shopConfig();
}

ConfigLook::ConfigLook(std::shared_ptr<const ZDRShopConfig> config) : config_(std::move(config)) {}

bool ConfigLook::boolean(int scope, std::string_view name) const {
    return config_ && config_->getBoolean(scope, name);
}

platform::UIColorPtr ConfigLook::color(int scope, std::string_view name) const {
    // The flag tells an absent entry from one whose value happens to equal the getter's default.
    // Without a configuration it stays false, so the answer is none. The other typed reads below
    // work the same way.
    bool found = false;
    Color value = config_ ? config_->getColor(scope, name, &found) : Color{};
    return found ? uiColor(value) : nullptr;
}

platform::UIColorPtr ConfigLook::colorOrDefault(int scope, std::string_view name) const {
    auto value = color(scope, name);
    if (value) return value;
    // A loaded configuration chooses the substitute by entry name; without one the fixed default
    // colour is used.
    return uiColor(config_ ? config_->missingColor(name) : ZDRShopConfig::defaultColor());
}

std::optional<float> ConfigLook::floatValue(int scope, std::string_view name) const {
    bool found = false;
    float value = config_ ? config_->getFloat(scope, name, &found) : 0;
    return found ? std::optional<float>(value) : std::nullopt;
}

std::optional<int32_t> ConfigLook::integer(int scope, std::string_view name) const {
    bool found = false;
    int32_t value = config_ ? config_->getInteger(scope, name, &found) : 0;
    return found ? std::optional<int32_t>(value) : std::nullopt;
}

std::optional<std::string> ConfigLook::string(int scope, std::string_view name) const {
    bool found = false;
    std::string value = config_ ? config_->getString(scope, name, &found) : std::string();
    return found ? std::optional<std::string>(std::move(value)) : std::nullopt;
}

std::optional<ZDRShopConfigRect> ConfigLook::rect(int scope, std::string_view name) const {
    bool found = false;
    ZDRShopConfigRect value = config_ ? config_->getRect(scope, name, &found) : ZDRShopConfigRect{};
    return found ? std::optional<ZDRShopConfigRect>(value) : std::nullopt;
}

platform::UIFontPtr ConfigLook::font(int scope, std::string_view name) const {
    bool found = false;
    Font value = config_ ? config_->getFont(scope, name, &found) : Font{};
    return found ? uiFont(value) : nullptr;
}

platform::UIFontPtr ConfigLook::fontOrDefault(int scope, std::string_view name) const {
    auto value = font(scope, name);
    return value ? value : uiFont(ZDRShopConfig::defaultFont());
}

platform::UIImagePtr ConfigLook::image(int scope, std::string_view name) const {
    auto imageName = string(scope, name);
    if (!imageName) return nullptr;
    // An empty name is not looked up but is still reported as missing, whereas an absent entry has
    // already returned without a word.
    auto image = imageName->empty() ? nullptr : platform::UIImage::imageNamed(*imageName);
    if (!image) nameMissingImage(name, *imageName);
    return image;
}

void ConfigLook::nameMissingImage(std::string_view entry, const std::string& imageName) {
    {
        platform::MutexLock lock(namedImagesMutex);
        // The insertion fails for a pair already in the set, so each pair is logged once per
        // process however often a view asks. The block ends before the logging, which keeps the
        // lock from being held while the message is built and written.
        if (!namedMissingImages.insert(std::string(entry) + '\n' + imageName).second) return;
    }
    SC_LOG_WNG("shop configuration: \"" + std::string(entry) + "\" names the picture \"" + imageName +
               "\", which the bundle lacks or cannot read; shown without it");
}

}  // namespace config

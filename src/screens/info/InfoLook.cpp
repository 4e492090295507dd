/*
 * Reads values of the shop configuration together with a presence flag, so that an absent key
 * stays distinct from an empty text or a zero, and derives from them bar colours and the server's
 * origin. The two escaping functions build on each other: queryValue starts from the output of
 * escaped.
 */
#include "screens/info/InfoLook.h"
#include <string_view>
#include "foundation/ZDRStringAdditions.h"
#include "config/ZDRApplicationConfig.h"
#include "model/ModelServices.h"
#include "toolkit/ListShopConfig.h"

namespace infolook {

std::optional<std::string> text(int scope, const char* name) {
    auto config = ListShopConfig::get();
    if (!config) return std::nullopt;
    bool present = false;
    std::string value = config->getString(scope, name, &present);
    if (!present) return std::nullopt;
    return value;
}

std::string textOrEmpty(int scope, const char* name) { return text(scope, name).value_or(""); }

std::optional<float> number(int scope, const char* name) {
    bool present = false;
    float value = ListShopConfig::getFloat(scope, name, &present);
    if (!present) return std::nullopt;
    return value;
}

bool flag(int scope, const char* name) {
    bool present = false;
    bool value = ListShopConfig::getBoolean(scope, name, &present);
    return present && value;
}

platform::UIColorPtr barTint(const char* name) {
    auto light = [](const platform::UIColorPtr& c) {
        auto rgba = c->rgba();
        // Brightness weighted by colour, 1 for white: pure yellow gives 0.299 + 0.587 = 0.886 and
        // counts as light, pure green gives 0.587 and does not.
        return 0.299 * rgba[0] + 0.587 * rgba[1] + 0.114 * rgba[2] > 0.8;
    };
    bool present = false;
    auto tint = ListShopConfig::getColor(config::kScopeShop, name, &present);
    if (present && tint && !light(tint)) return tint;
    auto bar = ListShopConfig::getColor(config::kScopeShop, "navigationBarTint", &present);
    return present && bar && !light(bar) ? bar : nullptr;
}

std::string ownServiceOrigin(const ScreenServices& services) {
    auto store = services.store();
    auto application = store ? store->applicationConfig() : nullptr;
    auto sync = application ? application->syncurl() : std::nullopt;
    if (!sync) return {};
    auto scheme = sync->find("://");
    if (scheme == std::string::npos) return {};
    // The search for the slash starts behind "://", or it would stop at the scheme's own slashes:
    // after "https" it starts at 5 + 3 = 8. Without a later slash the whole text is the origin.
    return sync->substr(0, sync->find('/', scheme + 3));
}

std::string escaped(const std::string& text) {
    return ZDRAdditions::stringByAddingPercentEscapesUsingEncoding(text, "UTF-8", true).value_or("");
}

std::string queryValue(const std::string& text) {
    // "%" is left out on purpose: the text is already escaped, and a "%20" must not become
    // "%2520". An "&" (hexadecimal 26) becomes "%26".
    static constexpr std::string_view kSplitting = "!#$&'()*+;=?@";
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (char c : escaped(text)) {
        if (kSplitting.find(c) == std::string_view::npos) {
            out += c;
            continue;
        }
        out += '%';
        out += kHex[(static_cast<unsigned char>(c) >> 4) & 0xF];
        out += kHex[static_cast<unsigned char>(c) & 0xF];
    }
    return out;
}

}  // namespace infolook

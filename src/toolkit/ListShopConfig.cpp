/*
 * Answers configuration reads from one of two process-wide slots: a configuration set directly
 * wins over the application's source function. One mutex guards both slots, and get() holds it
 * just long enough to copy a pointer. The typed getters each call get() anew and, when it returns
 * null, report failure and a default. Colours and fonts are then turned into platform objects.
 */
#include "toolkit/ListShopConfig.h"
#include "platform/Mutex.h"

namespace {
// Built on first call, so code running during static initialisation can already use it.
platform::Mutex& listConfigMutex() {
    static platform::Mutex m;
    return m;
}
std::shared_ptr<const config::ZDRShopConfig>& listConfigInForce() {
    static std::shared_ptr<const config::ZDRShopConfig> c;
    return c;
}
// Held by a shared pointer, so that a read copies a pointer, not the function, under the lock.
std::shared_ptr<const ListShopConfig::Source>& applicationConfigSource() {
    static std::shared_ptr<const ListShopConfig::Source> source;
    return source;
}
}  // namespace

void ListShopConfig::set(std::shared_ptr<const config::ZDRShopConfig> config) {
    platform::MutexLock lock(listConfigMutex());
    listConfigInForce() = std::move(config);
}

void ListShopConfig::setApplicationSource(Source source) {
    // An empty function is stored as a null pointer, so get() has one thing to test.
    auto held = source ? std::make_shared<const Source>(std::move(source)) : nullptr;
    platform::MutexLock lock(listConfigMutex());
    // After the swap held owns the previous source. It was declared before the lock and so is
    // destroyed after the unlock, which keeps the old function's destructor from running under the
    // mutex.
    applicationConfigSource().swap(held);
}

std::shared_ptr<const config::ZDRShopConfig> ListShopConfig::get() {
    std::shared_ptr<const Source> source;
    {
        platform::MutexLock lock(listConfigMutex());
        if (listConfigInForce()) return listConfigInForce();
        source = applicationConfigSource();
    }
    // Asked outside the lock: the application's configuration may be built on this first read.
    return source ? (*source)() : nullptr;
}

bool ListShopConfig::getBoolean(int scope, std::string_view name, bool* successful) {
    // The local shared pointer keeps the configuration alive through the read, even if another
    // thread replaces it meanwhile.
    if (auto c = get()) return c->getBoolean(scope, name, successful);
    if (successful) *successful = false;
    return false;
}

float ListShopConfig::getFloat(int scope, std::string_view name, bool* successful) {
    if (auto c = get()) return c->getFloat(scope, name, successful);
    if (successful) *successful = false;
    return 0;
}

platform::UIColorPtr ListShopConfig::getColor(int scope, std::string_view name, bool* successful) {
    if (auto c = get()) return colorFrom(c->getColor(scope, name, successful));
    if (successful) *successful = false;
    return colorFrom(config::ZDRShopConfig::defaultColor());
}

platform::UIFontPtr ListShopConfig::getFont(int scope, std::string_view name, bool* successful) {
    if (auto c = get()) return fontFrom(c->getFont(scope, name, successful));
    if (successful) *successful = false;
    return fontFrom(config::ZDRShopConfig::defaultFont());
}

platform::UIColorPtr ListShopConfig::colorFrom(const config::Color& color) {
    return platform::UIColor::colorWithRed(color.red, color.green, color.blue, color.alpha);
}

platform::UIFontPtr ListShopConfig::fontFrom(const config::Font& font) {
    switch (font.kind) {
        case config::Font::Kind::BoldSystem: return platform::UIFont::boldSystemFontOfSize(font.size);
        case config::Font::Kind::ItalicSystem: return platform::UIFont::italicSystemFontOfSize(font.size);
        case config::Font::Kind::Named: {
            // A name the platform cannot resolve falls back to the system font of the same size,
            // not to null.
            if (auto f = platform::UIFont::fontWithName(font.name, font.size)) return f;
            return platform::UIFont::systemFontOfSize(font.size);
        }
        case config::Font::Kind::System: break;
    }
    return platform::UIFont::systemFontOfSize(font.size);
}

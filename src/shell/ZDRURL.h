#pragma once
#include <memory>
#include <string>

class ModelServices;

// Application URLs: "<scheme>://<path>", the scheme being the info-scope shop string "URLscheme" of a store
// access's shop configuration, read anew on every call so that a configuration change takes effect at once.
// A screen (or cell) makes the URLs it opens with the store access handed to it in its services; the shell's
// router, bars and actions use the application's own.
class ZDRURL {
public:
    // "<scheme>://<path>" for the store access's shop. The path is used as it stands (no check, no escaping).
    // Without a store access or a shop configuration the scheme is the configuration's text for a missing string.
    static std::string URL(ModelServices* store, const std::string& path);
    static std::string URL(const std::shared_ptr<ModelServices>& store, const std::string& path) {
        return URL(store.get(), path);
    }
    // The scheme alone.
    static std::string scheme(ModelServices* store);

    // The same for the application's store access (the shell).
    static std::string URL(const std::string& path);
    static std::string scheme();
};

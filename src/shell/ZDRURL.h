#pragma once
#include <string>

// Application URLs: "<scheme>://<path>", the scheme being the info-scope shop string "URLscheme", read anew on
// every call so that a configuration change takes effect at once. Screens, bars and actions make the URLs they
// open with it; the router registers its map with it.
class ZDRURL {
public:
    // "<scheme>://<path>". The path is used as it stands (no check, no escaping). Without a shop configuration
    // the scheme is the configuration's text for a missing string.
    static std::string URL(const std::string& path);
    // The scheme alone.
    static std::string scheme();
};

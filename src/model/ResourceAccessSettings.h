#pragma once
#include <string>

// The keys of the user's stored data, as settings rather than constants spread through the code: the key of
// the local profile file and of user records written by earlier versions, and the text from which the
// installation access string (the key of the user record and of payment methods) is derived. The defaults
// are the values every earlier build used, so that stored files stay readable; a build may set others
// before the resource access is created. The values are never logged.
struct ResourceAccessSettings {
    // Key of the local profile file "user" and of user records written by earlier versions.
    std::string userFileKey = "qmwz";
    // The 28-byte text whose SHA-1 digest, keyed with the installation's user id, gives the access string.
    std::string accessStringSeed = "sc-model-user-record-key-v1.";

    // The settings in use. Read from the main bundle's Info.plist keys "UserFileKey" and "AccessStringSeed"
    // when present (a text each), else the defaults; set() replaces them (tests, a customer build).
    static ResourceAccessSettings current();
    static void set(const ResourceAccessSettings& settings);
    // Forgets a set() and reads the bundle again on the next current().
    static void reset();
};

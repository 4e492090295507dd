#pragma once
#include <optional>
#include <string>
#include "foundation/ZDRData.h"

// The per-installation user id: 32 lower-case hexadecimal characters (the 16 bytes of a random UUID), kept in
// the key-chain item of the account "userId". It lives as long as that item and survives a reset of the
// stores. Once made or read, the id is kept for the process: every call answers the same id, also when the
// key chain cannot be written (each failure to store it is logged and reported), and two first calls at once
// make one id.
class ZDRUserIdUtil {
public:
    // A new id text made from a new random UUID.
    static std::string createUserId();
    // Stores the text's bytes under "userId"; false when the text is not ASCII or storing fails.
    static bool storeUserId(const std::string& userId, const std::optional<std::string>& appId);
    // The stored id text, or none.
    static std::optional<std::string> getUserIdForAppId(const std::optional<std::string>& appId);
    // The stored id, made and stored on first use. `stored`, when given, tells whether the id is in the key
    // chain now.
    static std::string getOrCreateUserIdForAppId(const std::optional<std::string>& appId, bool* stored = nullptr);
    // The id's 16 bytes.
    static ZDRData getOrCreateRawUserIdForAppId(const std::optional<std::string>& appId);
    // HMAC-SHA-256 of the data keyed with the id's 32 characters (not its 16 bytes).
    static ZDRData hashData(const ZDRData& data, const std::optional<std::string>& appId);

    // Forgets the ids kept in memory (tests).
    static void resetCache();
};

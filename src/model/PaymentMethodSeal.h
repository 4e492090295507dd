#pragma once
#include <optional>
#include <string>
#include <string_view>
#include "foundation/ZDRData.h"

// How a payment method record is kept at rest: sealed with a key derived from the installation's access
// string, so that the stored bytes neither show nor let anyone change a card's details.
//
// Current form ("SCSEAL02"): AES-256-GCM with a fresh random 12-byte nonce per record, the magic as
// associated data and a 16-byte tag: the magic, the nonce, the ciphertext, the tag. The key is
// HMAC-SHA-256 of a fixed label keyed with the access string, never the access string itself.
//
// Earlier forms are still opened, so nothing stored by an earlier version is lost; the next store writes
// the current form:
// - "SCSEAL01": the magic, HMAC-SHA-256 of the ciphertext keyed with the access string, and the record in
//   AES-256-CBC with a zero IV under the same access string;
// - no magic: the record in the clear.
//
// Stateless; any thread.
class PaymentMethodSeal {
public:
    enum class Form { Clear, LegacyCbc, Gcm };

    // The record's bytes sealed in the current form; none when the random source or the cipher fails.
    static std::optional<ZDRData> seal(const ZDRData& record, const std::string& accessString);
    // The record's bytes of a stored form; none when the bytes are sealed under another key, changed or cut.
    static std::optional<ZDRData> open(const ZDRData& stored, const std::optional<std::string>& accessString);
    static Form formOf(const ZDRData& stored);

    static constexpr std::string_view kMagic{"SCSEAL02", 8};
    static constexpr std::string_view kLegacyMagic{"SCSEAL01", 8};
};

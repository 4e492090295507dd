/*
 * Turns a payment method record into sealed bytes for storage and back. Sealing produces only the
 * GCM layout, while opening picks its branch from the leading bytes. Both directions share one
 * cipher helper and derive the key anew on each call, so nothing is kept in between. Failures that
 * the code checks for come back as an empty optional.
 */
#include "model/PaymentMethodSeal.h"
#include <algorithm>
#include <memory>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace {

constexpr size_t kNonceSize = 12;
constexpr size_t kTagSize = 16;
constexpr size_t kLegacyMacSize = 32;
// The label is part of the stored format: another text gives another key, and records sealed
// before would no longer open.
constexpr std::string_view kKeyLabel = "shopclient payment method seal, AES-256-GCM key";

ZDRData derivedKey(const std::string& accessString) {
    return ZDRData::copyOf(kKeyLabel).HMACSHA256WithKey(ZDRData::copyOf(std::string_view(accessString)));
}

using Context = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// One GCM pass over `in` into `out` (the same size). Sealing writes the tag; opening checks it.
bool gcm(bool sealing, const ZDRData& key, const uint8_t* nonce, const uint8_t* in, size_t size, uint8_t* out,
         uint8_t* tag) {
    Context ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    if (!ctx || key.size() != 32) return false;
    auto* k = reinterpret_cast<const uint8_t*>(key.view().data());
    int n = 0;
    // The cipher is chosen first without key or nonce, because the nonce length must be set before
    // the nonce is given. The update with a null output feeds the magic as associated data, which
    // has to precede the record's bytes.
    if (EVP_CipherInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr, sealing ? 1 : 0) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, int(kNonceSize), nullptr) != 1 ||
        EVP_CipherInit_ex(ctx.get(), nullptr, nullptr, k, nonce, sealing ? 1 : 0) != 1 ||
        EVP_CipherUpdate(ctx.get(), nullptr, &n, reinterpret_cast<const uint8_t*>(PaymentMethodSeal::kMagic.data()),
                         int(PaymentMethodSeal::kMagic.size())) != 1 ||
        (size > 0 && EVP_CipherUpdate(ctx.get(), out, &n, in, int(size)) != 1))
        return false;
    // The expected tag must be in place before the final call, which does the comparison.
    if (!sealing && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, int(kTagSize), tag) != 1) return false;
    int tail = 0;
    // After the associated data n holds 8, the magic's length, so an empty record must not use it
    // as an offset.
    if (EVP_CipherFinal_ex(ctx.get(), out + (size > 0 ? n : 0), &tail) != 1) return false;
    return !sealing || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, int(kTagSize), tag) == 1;
}

}  // namespace

PaymentMethodSeal::Form PaymentMethodSeal::formOf(const ZDRData& stored) {
    std::string_view bytes = stored.view();
    if (bytes.substr(0, kMagic.size()) == kMagic) return Form::Gcm;
    if (bytes.substr(0, kLegacyMagic.size()) == kLegacyMagic) return Form::LegacyCbc;
    return Form::Clear;
}

std::optional<ZDRData> PaymentMethodSeal::seal(const ZDRData& record, const std::string& accessString) {
    std::string sealed(kMagic);
    // Sized once, before pointers into it are taken: a 100-byte record needs 8 + 12 + 100 + 16 =
    // 136 bytes.
    sealed.resize(kMagic.size() + kNonceSize + record.size() + kTagSize);
    auto* out = reinterpret_cast<uint8_t*>(sealed.data());
    uint8_t* nonce = out + kMagic.size();
    if (RAND_bytes(nonce, int(kNonceSize)) != 1) return std::nullopt;
    uint8_t* cipher = nonce + kNonceSize;
    if (!gcm(true, derivedKey(accessString), nonce, reinterpret_cast<const uint8_t*>(record.view().data()),
             record.size(), cipher, cipher + record.size()))
        return std::nullopt;
    return ZDRData::copyOf(std::string_view(sealed));
}

std::optional<ZDRData> PaymentMethodSeal::open(const ZDRData& stored, const std::optional<std::string>& accessString) {
    std::string_view bytes = stored.view();
    switch (formOf(stored)) {
        case Form::Clear:
            return stored;
        case Form::LegacyCbc: {
            if (!accessString || bytes.size() < kLegacyMagic.size() + kLegacyMacSize) return std::nullopt;
            ZDRData cipher = ZDRData::copyOf(bytes.substr(kLegacyMagic.size() + kLegacyMacSize));
            ZDRData mac = cipher.HMACSHA256WithKey(ZDRData::copyOf(std::string_view(*accessString)));
            // The MAC covers the ciphertext, so it is compared before decryptWithKey turns cipher
            // into the record in place.
            if (mac.view() != bytes.substr(kLegacyMagic.size(), kLegacyMacSize) || !cipher.decryptWithKey(*accessString))
                return std::nullopt;
            return cipher;
        }
        case Form::Gcm: {
            if (!accessString || bytes.size() < kMagic.size() + kNonceSize + kTagSize) return std::nullopt;
            // The length check above keeps this subtraction from wrapping: 136 stored bytes give
            // 100, and the minimum of 36 gives 0.
            size_t size = bytes.size() - kMagic.size() - kNonceSize - kTagSize;
            std::string plain(size, '\0');
            auto* in = reinterpret_cast<const uint8_t*>(bytes.data()) + kMagic.size();
            uint8_t tag[kTagSize];
            std::copy(in + kNonceSize + size, in + kNonceSize + size + kTagSize, tag);
            // Plaintext reaches the buffer before the tag is checked, so on false the buffer is
            // dropped unread.
            if (!gcm(false, derivedKey(*accessString), in, in + kNonceSize, size, reinterpret_cast<uint8_t*>(plain.data()), tag))
                return std::nullopt;
            return ZDRData::copyOf(std::string_view(plain));
        }
    }
    return std::nullopt;
}

// The seal of payment methods at rest: a fresh nonce per record, any change or another key refused, and the
// earlier forms still opened.
#include <gtest/gtest.h>
#include <functional>
#include "model/PaymentMethodSeal.h"

namespace {

const std::string kAccess = "access string of this installation";
const ZDRData kRecord = ZDRData::copyOf(std::string_view("VIS Card Holder Name, **** 4242, 12/29"));

// The first seal: the record in AES-256-CBC (zero IV) under the access string, behind the HMAC-SHA-256 of
// the ciphertext keyed with the same string.
ZDRData legacySeal(const ZDRData& record, const std::string& access) {
    // Encryption works in place, so it is done on a copy and the caller's record stays readable.
    ZDRData cipher = record;
    EXPECT_TRUE(cipher.encryptWithKey(access));
    ZDRData mac = cipher.HMACSHA256WithKey(ZDRData::copyOf(std::string_view(access)));
    std::string bytes(PaymentMethodSeal::kLegacyMagic);
    bytes.append(mac.view());
    bytes.append(cipher.view());
    return ZDRData::copyOf(std::string_view(bytes));
}

// Flips the lowest bit of one byte, which is certain to alter it, and leaves the original as it
// was. `at` must be less than the size.
ZDRData changed(const ZDRData& bytes, size_t at) {
    std::string copy(bytes.view());
    copy[at] = char(copy[at] ^ 0x01);
    return ZDRData::copyOf(std::string_view(copy));
}

}  // namespace

// The offsets below follow the sealed layout: 8 bytes of magic, 12 of nonce, the ciphertext, then
// a tag of 16. GCM needs no padding, so the ciphertext is exactly as long as the record.
TEST(PaymentMethodSeal, EachRecordHasItsOwnNonceAndOpensOnlyUnchangedUnderItsKey) {
    auto a = PaymentMethodSeal::seal(kRecord, kAccess), b = PaymentMethodSeal::seal(kRecord, kAccess);
    ASSERT_TRUE(a && b);
    EXPECT_NE(a->view(), b->view());  // the same record twice: nothing in common after the magic
    EXPECT_EQ(a->view().substr(8, 12) == b->view().substr(8, 12), false);
    EXPECT_EQ(a->size(), 8 + 12 + kRecord.size() + 16);
    EXPECT_EQ(PaymentMethodSeal::formOf(*a), PaymentMethodSeal::Form::Gcm);
    EXPECT_EQ(a->view().find("Card Holder"), std::string_view::npos);
    EXPECT_EQ(PaymentMethodSeal::open(*a, kAccess), kRecord);
    EXPECT_EQ(PaymentMethodSeal::open(*b, kAccess), kRecord);
    // An empty record still seals to 36 bytes and opens to empty data, which is a different answer
    // from the nullopt of a refusal.
    auto empty = PaymentMethodSeal::seal(ZDRData(), kAccess);
    ASSERT_TRUE(empty);
    EXPECT_EQ(PaymentMethodSeal::open(*empty, kAccess), ZDRData());

    // The lambdas hold `a` by reference and run only in the loop below. Byte 8 is the first of the
    // nonce, 8 + 12 + 3 the fourth of the ciphertext, and the last byte belongs to the tag.
    struct Case {
        const char* name;
        std::function<std::optional<ZDRData>()> open;
    } refused[] = {
        {"another key", [&] { return PaymentMethodSeal::open(*a, "another installation"); }},
        {"no key", [&] { return PaymentMethodSeal::open(*a, std::nullopt); }},
        {"a changed nonce", [&] { return PaymentMethodSeal::open(changed(*a, 8), kAccess); }},
        {"a changed ciphertext", [&] { return PaymentMethodSeal::open(changed(*a, 8 + 12 + 3), kAccess); }},
        {"a changed tag", [&] { return PaymentMethodSeal::open(changed(*a, a->size() - 1), kAccess); }},
        {"cut before the tag ends", [&] { return PaymentMethodSeal::open(ZDRData::copyOf(a->view().substr(0, a->size() - 1)), kAccess); }},
        {"only the magic", [&] { return PaymentMethodSeal::open(ZDRData::copyOf(PaymentMethodSeal::kMagic), kAccess); }},
        {"the older seal, changed", [&] { return PaymentMethodSeal::open(changed(legacySeal(kRecord, kAccess), 20), kAccess); }},
        {"the older seal, another key", [&] { return PaymentMethodSeal::open(legacySeal(kRecord, kAccess), "another"); }},
    };
    // A refusal is an empty result, not an exception, so callers have to check it before using the
    // record.
    for (const auto& c : refused) EXPECT_EQ(c.open(), std::nullopt) << c.name;
}

TEST(PaymentMethodSeal, RecordsOfEarlierVersionsStillOpen) {
    // Each stored form is checked twice, for how it is recognised and for what it opens to,
    // because `open` takes all of them through the same call. The clear record comes back
    // unchanged.
    struct Case {
        const char* name;
        ZDRData stored;
        PaymentMethodSeal::Form form;
    } cases[] = {
        {"the older seal", legacySeal(kRecord, kAccess), PaymentMethodSeal::Form::LegacyCbc},
        {"in the clear", kRecord, PaymentMethodSeal::Form::Clear},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PaymentMethodSeal::formOf(c.stored), c.form) << c.name;
        EXPECT_EQ(PaymentMethodSeal::open(c.stored, kAccess), kRecord) << c.name;
    }
}

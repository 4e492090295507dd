// Record keys: text forms, parsing, serialised forms, variants, equality and hashing.
#include <gtest/gtest.h>
#include <set>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include "ZDRRecordTestSupport.h"
#include "foundation/ZDRIdent.h"
#include "foundation/ZDRInMemoryBuffer.h"

using namespace zdrtest;

namespace {

// Gives the bytes a key serialises to, so that tests can compare them as hex. The flag chooses
// between the plain form, which leaves a variant out, and the form that adds the variant text
// after the key.
Bytes writtenKey(const ZDRIdent& key, bool includeVariant = false) {
    return written([&](ZDRWriter& w) {
        if (includeVariant) key.writeToWriterIncludeVariant(w);
        else key.writeToWriter(w);
    });
}

TEST(ZDRIdent, TextKey) {
    auto key = ZDRIdent::make("abc");
    EXPECT_EQ(key->identifier(), "abc");
    EXPECT_EQ(key->description(), "abc");
    EXPECT_FALSE(key->hasVariants());
    EXPECT_EQ(key->variantIdentifier(), std::nullopt);
    // A key without variants counts the empty variant as its own, and refuses every other text
    // tried here.
    EXPECT_TRUE(key->isVariant(""));
    EXPECT_FALSE(key->isVariant("x=1"));
    EXPECT_TRUE(key->isBaseIdent());
    // These compare pointers, not contents: a key that cannot vary must answer itself as base,
    // original and variant, not an equal copy.
    EXPECT_EQ(key->baseIdent(), key);
    EXPECT_EQ(key->originalIdent(), key);
    EXPECT_EQ(key->identWithVariant("x=1"), key);
    EXPECT_EQ(toHex(writtenKey(*key)), "03 61 62 63");
    // The text is preceded by one length byte (03), and the variant form adds a second length
    // byte, here 00 for no variant.
    EXPECT_EQ(toHex(writtenKey(*key, true)), "03 61 62 63 00");
    EXPECT_EQ(key->urlStringWithFormat("http://h/r/%@"), "http://h/r/abc");
    // Further arguments fill the directives before %@, and the key is percent-encoded when it goes
    // in. The slash becomes %2F, so a key cannot add a path segment of its own.
    EXPECT_EQ(ZDRIdent::make("a b/c")->urlStringWithFormat("http://h/%u/%@", 7), "http://h/7/a%20b%2Fc");
    EXPECT_EQ(&key->identClass(), &ZDRIdent::keyClass());
}

TEST(ZDRIdent32, NumberKey) {
    auto key = ZDRIdent32::make(7);
    EXPECT_EQ(key->identifier(), "7");
    EXPECT_EQ(key->hash(), 7u);
    EXPECT_EQ(key->id32(), 7u);
    // A number key equals a key of another kind when that key's text is its decimal form. Both
    // directions are checked because each class brings its own comparison to the call.
    EXPECT_TRUE(key->isEqual(*ZDRIdent::make("7")));
    EXPECT_TRUE(ZDRIdent::make("7")->isEqual(*key));
    EXPECT_TRUE(key->isEqual(*ZDRIdent32WithArgs::make(7)));
    EXPECT_TRUE(ZDRIdent32WithArgs::make(7)->isEqual(*key));
    EXPECT_FALSE(key->isEqual(*ZDRIdent32::make(8)));
    // The id is written as four bytes, lowest first, without a length byte.
    EXPECT_EQ(toHex(writtenKey(*key)), "07 00 00 00");
    EXPECT_EQ(toHex(writtenKey(*ZDRIdent32::make(5), true)), "05 00 00 00 00");
    EXPECT_EQ(ZDRIdent32::make(0xFFFFFFFFu)->identifier(), "4294967295");
}

// Parsing skips leading spaces, takes an optional sign and stops at the first character that is
// not a digit. Only a text without digits gives null; trailing letters do not.
TEST(ZDRIdent32, FromText) {
    auto k007 = ZDRIdent32::withIdentifier("007");
    ASSERT_TRUE(k007);
    EXPECT_EQ(k007->id32(), 7u);
    // The given text is kept as it was, so the identifier can differ from the decimal form of the
    // id.
    EXPECT_EQ(k007->identifier(), "007");
    EXPECT_TRUE(k007->isEqual(*ZDRIdent32::make(7)));  // ids equal
    EXPECT_EQ(ZDRIdent32::withIdentifier("12abc")->id32(), 12u);
    EXPECT_EQ(ZDRIdent32::withIdentifier("  +42")->id32(), 42u);
    EXPECT_EQ(ZDRIdent32::withIdentifier("-1")->id32(), 0xFFFFFFFFu);
    // 4294967297 is 2^32 + 1, so the low 32 bits leave 1. By the same wrapping, "-1" above becomes
    // 0xFFFFFFFF.
    EXPECT_EQ(ZDRIdent32::withIdentifier("4294967297")->id32(), 1u);  // low 32 bits
    EXPECT_EQ(ZDRIdent32::withIdentifier("abc"), nullptr);
    EXPECT_EQ(ZDRIdent32::withIdentifier(""), nullptr);
    EXPECT_EQ(ZDRIdent32::withIdentifier("-"), nullptr);
}

// Checks the contract that hashed containers rely on: keys that are equal must hash alike,
// whatever their kinds. The assertions after the loops address the keys by position, so new
// entries belong at the end of the list.
TEST(ZDRIdent, EqualKeysHashEqualAndEqualityIsSymmetric) {
    // Mended fault: ZDRIdent32 compared equal to other kinds by text but hashed by id.
    std::vector<ZDRIdentPtr> keys = {
        ZDRIdent32::make(7), ZDRIdent::make("7"), ZDRIdent32WithArgs::make(7), ZDRIdentExternal::make("7"),
        ZDRIdent32::withIdentifier("007"), ZDRIdent::make("007"), ZDRIdent32::withIdentifier(" 7"),
        ZDRIdent::make(" 7"), ZDRIdent32::withIdentifier("7abc"), ZDRIdent::make("7abc"),
        ZDRIdent32WithArgs::make(7, {{"x", "1"}}), ZDRIdent::make("7_x=1"), ZDRIdentByteArray::make("\x01\x02\x03", 3),
        ZDRIdent::make("AQID"), ZDRIdentByteArray::withIdentifier("AQID"), ZDRIdent32::make(8),
        ZDRIdent::make("4294967295"), ZDRIdent32::make(4294967295u), ZDRIdent::make("4294967296"),
        ZDRIdentByteArray::make(nullptr, 0), ZDRIdent::make(""), ZDRIdent32::make(0), ZDRIdent::make("0"),
    };
    for (auto& a : keys) {
        // Holds even for the empty byte key, which equals itself as an object though it equals no
        // other empty key.
        EXPECT_TRUE(a->isEqual(*a)) << a->identifier();
        for (auto& b : keys) {
            EXPECT_EQ(a->isEqual(*b), b->isEqual(*a)) << a->identifier() << " / " << b->identifier();
            if (a->isEqual(*b)) {
                EXPECT_EQ(a->hash(), b->hash()) << a->identifier() << " / " << b->identifier();
            }
        }
    }
    // The expected relations.
    EXPECT_TRUE(keys[0]->isEqual(*keys[1]));
    EXPECT_TRUE(keys[0]->isEqual(*keys[3]));
    EXPECT_TRUE(keys[0]->isEqual(*keys[4]));    // 7 and "007" as numbers
    // The number key "007" equals 7 and so must share its hash. If it also equalled the text
    // "007", that text would have to hash as 7 too.
    EXPECT_FALSE(keys[4]->isEqual(*keys[5]));   // a ZDRIdent32 of non-canonical text equals no text key
    EXPECT_TRUE(keys[10]->isEqual(*keys[11]));  // 7_x=1
    EXPECT_TRUE(keys[12]->isEqual(*keys[13]));  // AQID
    EXPECT_TRUE(keys[12]->isEqual(*keys[14]));
    EXPECT_TRUE(keys[16]->isEqual(*keys[17]));
    EXPECT_TRUE(keys[21]->isEqual(*keys[22]));
    EXPECT_FALSE(keys[19]->isEqual(*keys[20]));  // a key without identifier equals no other key

    // The set hashes and compares the keys behind the pointers, so the lookups below succeed with
    // newly made keys, also of another kind than the one stored.
    std::unordered_set<ZDRIdentPtr, ZDRIdentHash, ZDRIdentEqual> set(keys.begin(), keys.end());
    EXPECT_TRUE(set.count(ZDRIdent::make("7")));
    EXPECT_TRUE(set.count(ZDRIdent32::make(7)));
    EXPECT_TRUE(set.count(ZDRIdent::make("7_x=1")));
    EXPECT_FALSE(set.count(ZDRIdent::make("9")));
}

TEST(ZDRIdent, Compare) {
    EXPECT_LT(ZDRIdent::make("a")->compare(*ZDRIdent::make("b")), 0);
    // Case counts: 'b' (0x62) sorts after 'B' (0x42).
    EXPECT_GT(ZDRIdent::make("b")->compare(*ZDRIdent::make("B")), 0);
    EXPECT_EQ(ZDRIdent32::make(10)->compare(*ZDRIdent::make("10")), 0);
    // "10" sorts before "9" because '1' is less than '9'. An ordered set of number keys is
    // therefore not in numeric order.
    EXPECT_LT(ZDRIdent32::make(10)->compare(*ZDRIdent32::make(9)), 0);  // as texts
    std::set<ZDRIdentPtr, ZDRIdentLess> ordered{ZDRIdent::make("b"), ZDRIdent::make("a")};
    EXPECT_EQ((*ordered.begin())->identifier(), "a");
}

TEST(ZDRIdent32WithArgs, TextForms) {
    auto key = ZDRIdent32WithArgs::make(1234, {{"y", "50"}, {"x", "40"}});
    // The arguments are given as y, x and come out as x, y. A fixed order gives the same arguments
    // the same text, and so the same key.
    EXPECT_EQ(key->variantIdentifier(), "x=40&y=50");
    EXPECT_EQ(key->identifier(), "1234_x=40&y=50");
    EXPECT_EQ(key->urlIdentifier(), "1234&x=40&y=50");
    EXPECT_EQ(key->identifierWithDelimiter("/", false), "1234/x=40&y=50");
    EXPECT_TRUE(key->hasVariants());
    EXPECT_FALSE(key->isBaseIdent());
    EXPECT_EQ(key->urlStringWithFormat("http://h/img/%@"), "http://h/img/1234&x=40&y=50");
    EXPECT_EQ(key->urlStringWithFormat("http://h/%d/img/%@", 3), "http://h/3/img/1234&x=40&y=50");
    // 1234 is 0x04D2, hence D2 04 00 00. The plain form drops the arguments, so reading it back
    // yields the base key.
    EXPECT_EQ(toHex(writtenKey(*key)), "D2 04 00 00");
    Bytes withVariant = writtenKey(*key, true);
    // After the id comes the length byte 09 for the nine characters of "x=40&y=50", then the text
    // itself.
    EXPECT_EQ(toHex(withVariant), "D2 04 00 00 09 78 3D 34 30 26 79 3D 35 30");

    auto spaced = ZDRIdent32WithArgs::make(1, {{"name", "a b&c"}});
    EXPECT_EQ(spaced->identifier(), "1_name=a b&c");
    // Only the URL form encodes the values. There the '&' inside the value becomes %26 and cannot
    // be mistaken for the separator between arguments.
    EXPECT_EQ(spaced->urlIdentifier(), "1&name=a%20b%26c");

    // Keys are sorted without regard to case.
    EXPECT_EQ(ZDRIdent32WithArgs::variantForArgs({{"b", "1"}, {"A", "2"}, {"c", "3"}}), "A=2&b=1&c=3");
    EXPECT_EQ(ZDRIdent32WithArgs::variantForArgs({}), "");
}

TEST(ZDRIdent32WithArgs, Parsing) {
    auto key = ZDRIdent32WithArgs::withIdentifier("1234_x=40&y=50");
    ASSERT_TRUE(key);
    EXPECT_EQ(key->id32(), 1234u);
    EXPECT_EQ(key->args(), (ZDRIdentArgs{{"x", "40"}, {"y", "50"}}));
    // A delimiter with nothing after it means no arguments, and it is not kept in the identifier.
    for (const char* text : {"1234", "1234_"}) {
        auto plain = ZDRIdent32WithArgs::withIdentifier(text);
        ASSERT_TRUE(plain) << text;
        EXPECT_TRUE(plain->args().empty());
        EXPECT_EQ(plain->identifier(), "1234");
    }
    // One argument without a name or value spoils the whole text: the answer is null, not a key
    // with the remaining arguments.
    EXPECT_EQ(ZDRIdent32WithArgs::withIdentifier("1234_x"), nullptr);
    EXPECT_EQ(ZDRIdent32WithArgs::withIdentifier("1234_x="), nullptr);
    EXPECT_EQ(ZDRIdent32WithArgs::withIdentifier("x=1"), nullptr);
    EXPECT_EQ(ZDRIdent32WithArgs::withIdentifier("5/x=1")->args().at("x"), "1");  // any delimiter
    // Variant texts.
    EXPECT_EQ(ZDRIdent32WithArgs::argsForVariant(""), ZDRIdentArgs{});
    // Spaces before a name or a value are skipped. In the next check a repeated name keeps its
    // last value.
    EXPECT_EQ(ZDRIdent32WithArgs::argsForVariant(" x= 1& y=2"), (ZDRIdentArgs{{"x", "1"}, {"y", "2"}}));
    EXPECT_EQ(ZDRIdent32WithArgs::argsForVariant("x=1&x=2"), (ZDRIdentArgs{{"x", "2"}}));
    // A malformed variant gives nullopt, which callers must tell apart from the empty map that an
    // empty variant gives.
    EXPECT_EQ(ZDRIdent32WithArgs::argsForVariant("=1"), std::nullopt);
    EXPECT_EQ(ZDRIdent32WithArgs::argsForVariant("x=1&"), std::nullopt);
    EXPECT_EQ(ZDRIdent32WithArgs::argsForVariant("x=&y=1"), std::nullopt);
    EXPECT_EQ(ZDRIdent32WithArgs::withVariant(3, "x"), nullptr);
}

TEST(ZDRIdent32WithArgs, Variants) {
    auto key = ZDRIdent32WithArgs::make(9);
    EXPECT_TRUE(key->isBaseIdent());
    EXPECT_EQ(key->variantIdentifier(), "");
    EXPECT_TRUE(key->isVariant(""));
    EXPECT_FALSE(key->isVariant("x=1"));
    EXPECT_EQ(key->baseIdent(), key);
    // The new key has the same id with the given arguments and remembers the key it was made from,
    // which originalIdent answers.
    auto variant = key->identWithVariant("x=50&y=50");
    ASSERT_TRUE(variant);
    EXPECT_EQ(variant->identifier(), "9_x=50&y=50");
    EXPECT_EQ(variant->originalIdent(), key);
    EXPECT_TRUE(variant->isVariant("x=50&y=50"));
    EXPECT_FALSE(variant->isVariant(""));
    auto base = variant->baseIdent();
    EXPECT_EQ(base->identifier(), "9");
    EXPECT_EQ(variant->baseIdent(), base);  // made once and kept
    EXPECT_EQ(key->identWithVariant("bad"), nullptr);
    // The original of a key made directly is the key itself.
    EXPECT_EQ(variant->identWithVariant("x=1")->originalIdent(), variant);
}

TEST(ZDRIdentExternal, UsesItsURL) {
    auto key = ZDRIdentExternal::make("doc1", "http://x/y.pdf");
    EXPECT_EQ(key->identifier(), "doc1");
    EXPECT_EQ(key->url(), "http://x/y.pdf");
    EXPECT_EQ(key->urlStringWithFormat("ignored %@"), "http://x/y.pdf");
    // The key's own URL takes the place of the format, so there is nowhere to put further
    // arguments, and passing one raises.
    EXPECT_THROW(key->urlStringWithFormat("%d/%@", 1), platform::Exception);
    EXPECT_EQ(ZDRIdentExternal::make("http://a")->url(), "http://a");
    // Only the identifier is written. The URL is not part of the serialised key.
    EXPECT_EQ(toHex(writtenKey(*key)), "04 64 6F 63 31");
    auto context = std::make_shared<int>(5);
    key->setContext(context);
    EXPECT_EQ(key->context(), context);
    // Context reads and writes from several threads (ThreadSanitizer checks them).
    std::thread t([&] {
        for (int i = 0; i < 1000; ++i) key->setContext(std::make_shared<int>(i));
    });
    for (int i = 0; i < 1000; ++i) key->context();
    // The thread uses the key by reference, so it must end before the key goes out of scope;
    // destroying a joinable std::thread would also terminate the program.
    t.join();
}

TEST(ZDRIdentByteArray, BytesAndBase64) {
    auto key = ZDRIdentByteArray::make("\x01\x02\x03", 3);
    EXPECT_EQ(key->identifier(), "AQID");
    // The raw bytes are written behind their length, not the Base64 text that serves as
    // identifier.
    EXPECT_EQ(toHex(writtenKey(*key)), "03 01 02 03");
    auto fromText = ZDRIdentByteArray::withIdentifier("AQID");
    EXPECT_EQ(toHex(fromText->data().toVector()), "01 02 03");
    EXPECT_TRUE(fromText->isEqual(*key));
    EXPECT_EQ(fromText->hash(), key->hash());
    auto empty = ZDRIdentByteArray::make(nullptr, 0);
    EXPECT_FALSE(empty->hasIdentifier());
    EXPECT_FALSE(empty->isEqual(*ZDRIdentByteArray::make(nullptr, 0)));
    EXPECT_FALSE(empty->isEqual(*ZDRIdent::make("")));
    EXPECT_EQ(toHex(writtenKey(*empty)), "00");
    // '*' is not in the Base64 alphabet, so there are no bytes, yet the text is kept as the
    // identifier.
    auto bad = ZDRIdentByteArray::withIdentifier("A*ID");
    EXPECT_EQ(bad->identifier(), "A*ID");
    EXPECT_TRUE(bad->data().empty());
    // Shares a given block.
    auto shared = ZDRIdentByteArray::make(ZDRData::copyOf(hex("FF")));
    // FF is split into 111111 and 110000, which are '/' and 'w'; two '=' fill up the group of
    // four.
    EXPECT_EQ(shared->identifier(), "/w==");
}

TEST(ZDRIdentByteArray, KeysOf256BytesOrMoreAreRefused) {
    // Refused rather than written with the length modulo 256.
    Bytes bytes(256, 1);
    auto key = ZDRIdentByteArray::make(bytes.data(), 256);
    ZDRNSMutableDataWriter w;
    EXPECT_THROW(key->writeToWriter(w), ZDRWriterException);
    // The length is checked before anything is written, so a refused key leaves no partial record
    // behind.
    EXPECT_TRUE(w.data().empty());
    auto ok = ZDRIdentByteArray::make(bytes.data(), 255);
    EXPECT_EQ(writtenKey(*ok).size(), 256u);
}

TEST(ZDRIdent, KeyAndVariantTextsOf256BytesOrMoreAreRefused) {
    // Mended fault: such texts were cut to 255 bytes, so another key came back from the store and the wire.
    struct Case {
        const char* name;
        ZDRIdentPtr key;
        bool refused;
    };
    // The variant text includes "x=", so 253 and 254 value characters make 255 and 256 bytes,
    // either side of what one length byte can hold.
    const Case cases[] = {
        {"text key of 255 bytes", ZDRIdent::make(std::string(255, 'k')), false},
        {"text key of 256 bytes", ZDRIdent::make(std::string(256, 'k')), true},
        {"variant of 255 bytes", ZDRIdent32WithArgs::make(5, {{"x", std::string(253, 'v')}}), false},
        {"variant of 256 bytes", ZDRIdent32WithArgs::make(5, {{"x", std::string(254, 'v')}}), true},
    };
    for (const auto& c : cases) {
        ZDRNSMutableDataWriter w;
        if (c.refused) {
            EXPECT_THROW(c.key->writeToWriterIncludeVariant(w), ZDRWriterException) << c.name;
            // For the long variant this also shows that the four id bytes, which come first, are
            // not written before the refusal.
            EXPECT_TRUE(w.data().empty()) << c.name;
        } else {
            c.key->writeToWriterIncludeVariant(w);
            ZDRInMemoryBuffer r(w.data());
            EXPECT_TRUE(c.key->identClass().withReaderIncludeVariant(r)->isEqual(*c.key)) << c.name;
        }
    }
    ZDRNSMutableDataWriter w;
    EXPECT_THROW(ZDRIdent::make(std::string(300, 'k'))->writeToWriter(w), ZDRWriterException);
}

TEST(ZDRIdentClass, ReadsWhatKeysWrite) {
    std::vector<ZDRIdentPtr> keys = {ZDRIdent::make("text \xC3\xA4"), ZDRIdent32::make(77),
                                     ZDRIdent32WithArgs::make(5, {{"x", "1"}}), ZDRIdentExternal::make("ext"),
                                     ZDRIdentByteArray::make("\x09\x08", 2)};
    // Three forms are written one after another and read back in the same order. An empty buffer
    // at the end proves that each read took exactly the bytes its write produced.
    for (const auto& key : keys) {
        const ZDRIdentClass& c = key->identClass();
        EXPECT_EQ(ZDRIdentClass::byName(c.name), &c);
        ZDRNSMutableDataWriter w;
        key->writeToWriterIncludeVariant(w);
        key->writeToWriter(w);
        key->writeToWriter(w);
        ZDRInMemoryBuffer r(w.data());
        auto a = c.withReaderIncludeVariant(r);
        auto b = c.withReader(r);
        auto v = c.withReaderVariant(r, "x=2");
        EXPECT_EQ(r.length(), 0u) << c.name;
        EXPECT_TRUE(a->isEqual(*key)) << c.name;  // variants kept by the variant-carrying class
        // The plain form carries no variant, so what comes back equals the base key and not the
        // key written.
        EXPECT_TRUE(b->isEqual(*key->baseIdent())) << c.name;
        if (c.hasVariants) {
            EXPECT_EQ(v->identifier(), "5_x=2");
        } else {
            // A class without variants ignores the "x=2" handed to it.
            EXPECT_TRUE(v->isEqual(*key)) << c.name;
        }
        auto fromText = c.withIdentifier(key->identifier());
        ASSERT_TRUE(fromText) << c.name;
        EXPECT_TRUE(fromText->isEqual(*key)) << c.name;
    }
    EXPECT_EQ(ZDRIdentClass::byName("Nope"), nullptr);
}

TEST(ZDRIdentClass, GarbageBytesRaiseReaderExceptions) {
    // C3 opens a two-byte UTF-8 sequence, but 28 is not a continuation byte.
    Bytes notUTF8 = hex("02 C3 28");
    ZDRInMemoryBuffer r1(notUTF8);
    EXPECT_THROW(ZDRIdent::keyClass().withReader(r1), ZDRReaderException);
    // Id 1, then a variant of one byte, "x", which has no value. From the wire this raises, while
    // the same fault in a caller's argument below gives null.
    Bytes badVariant = hex("01 00 00 00 01 78");
    ZDRInMemoryBuffer r2(badVariant);
    EXPECT_THROW(ZDRIdent32WithArgs::keyClass().withReaderIncludeVariant(r2), ZDRReaderException);
    Bytes truncated = hex("05 41");
    ZDRInMemoryBuffer r3(truncated);
    EXPECT_THROW(ZDRIdentByteArray::keyClass().withReader(r3), ZDRReaderException);
    Bytes id = hex("01 00 00 00");
    ZDRInMemoryBuffer r4(id);
    EXPECT_EQ(ZDRIdent32WithArgs::keyClass().withReaderVariant(r4, "bad"), nullptr);  // a caller's bad variant
    // A text key with a zero byte would be written back cut at it, as another key (found by fuzzing).
    Bytes zero = hex("0C 6D 61 6E 75 61 6C 07 00 00 1E 64 66 00");
    // The length 0C covers twelve bytes, two of them zero, and the last 00 is the empty variant.
    ZDRInMemoryBuffer r5(zero);
    EXPECT_THROW(ZDRIdent::keyClass().withReaderIncludeVariant(r5), ZDRReaderException);
}

TEST(ZDRIdentUtil, RandomKeys) {
    auto a = ZDRIdentUtil::randomIdentWithClazz(ZDRIdent32::keyClass());
    EXPECT_EQ(a->kind(), ZDRIdent::Kind::Ident32);
    auto b = ZDRIdentUtil::randomIdentWithClazz(ZDRIdent32WithArgs::keyClass());
    EXPECT_EQ(b->kind(), ZDRIdent::Kind::Ident32WithArgs);
    EXPECT_TRUE(b->isBaseIdent());
    auto c = std::static_pointer_cast<const ZDRIdentByteArray>(
        ZDRIdentUtil::randomIdentWithClazz(ZDRIdentByteArray::keyClass()));
    EXPECT_EQ(c->data().size(), 8u);
    auto d = ZDRIdentUtil::randomIdentWithClazz(ZDRIdentByteArray::keyClass());
    // Two keys of eight random bytes could in principle coincide, but the chance is negligible.
    EXPECT_FALSE(c->isEqual(*d));
    // Caught by hand because the name and reason are checked too; FAIL covers the case that
    // nothing is thrown.
    try {
        ZDRIdentUtil::randomIdentWithClazz(ZDRIdent::keyClass());
        FAIL();
    } catch (const platform::Exception& e) {
        EXPECT_EQ(e.name(), "ERROR");
        EXPECT_EQ(e.reason(), "Cannot create random ident: ZDRIdent");
    }
}

TEST(ZDRIdent, LazyFormsAreRaceFree) {
    // Each round needs a new key, because the base key is made once and kept: a reused key would
    // race only the first time.
    for (int round = 0; round < 50; ++round) {
        auto key = ZDRIdent32WithArgs::make(uint32_t(round), {{"x", "1"}});
        std::string a, b;
        ZDRIdentPtr ba, bb;
        std::thread t([&] {
            a = key->urlIdentifier();
            ba = key->baseIdent();
        });
        b = key->urlIdentifier();
        bb = key->baseIdent();
        t.join();
        EXPECT_EQ(a, b);
        // Both threads must get the same base object, not two equal ones, even when they ask for
        // it at the same moment.
        EXPECT_EQ(ba, bb);
    }
}

}  // namespace

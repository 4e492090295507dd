/*
 * Checks the user's records (persons, postal addresses, buildings, consignments, addresses and
 * payment methods) in their stored bytes and in their service messages. Stored bytes go from a
 * fixture through a reader function into an object, whose fields are checked; the object is
 * written again and compared with the same bytes. Message tests turn such an object into its
 * message and back, and mostly compare the final bytes with the fixture, so a stored field lost
 * either way shows up. The last test also registers a class in the shared registry and takes it
 * out again when it ends.
 */
#include <gtest/gtest.h>
#include "foundation/ZDRWriter.h"
#include "model/RAddress.h"
#include "platform/ClassRegistry.h"
#include "model/RPaymentMethod.h"
#include "model/RPerson.h"
#include "model/RPostalAddress.h"
#include "model/ZDRIdGenerator.h"
#include "webservice/TypesSchema.h"
#include "UsersideFixtures.h"

using namespace userside;
using namespace webservice;

namespace {

// The string_view leaves out a literal's closing zero, so "W2" becomes two bytes.
ZDRData userRecordBytes(std::string_view s) { return ZDRData::copyOf(s); }

// The factory answers an unknown type with null instead of throwing. Turning that into a
// ZDRReaderException lets the tests dereference the result of readWhole without a null check, and
// gives an unknown type the same kind of failure as other refused records.
std::shared_ptr<RPerson> readPerson(ZDRReader& r) {
    auto p = RPersonFactory::createPersonWithReader(r);
    if (!p) throw ZDRReaderException("no person");
    return p;
}
// Follows readPerson: paymentMethodWithReader gives null for a type it does not know, and callers
// here dereference the result at once.
std::shared_ptr<RPaymentMethod> readMethod(ZDRReader& r) {
    auto m = RPaymentMethod::paymentMethodWithReader(r);
    if (!m) throw ZDRReaderException("no payment method");
    return m;
}

// ---- Persons, postal addresses, buildings, consignments

TEST(PersonRecordsTest, ReadWrittenBackAndCutRecordsRefused) {
    auto userRecordPlain = readWhole(usersideFixture("person"), std::function(readPerson));
    EXPECT_EQ(userRecordPlain->getType(), RPerson::kPerson);
    EXPECT_EQ(userRecordPlain->name, "Kim Meier");
    EXPECT_EQ(userRecordPlain->eMail, "kim@example.org");
    // A text that is absent from the record is nullopt, not an empty string; the two must stay
    // apart.
    EXPECT_EQ(userRecordPlain->fax, std::nullopt);

    // The factory chooses the class from the record's type and returns it as RPerson, so the cast
    // proves the choice. It gives null for another class, which the assertion catches before a
    // field is touched.
    auto natural = std::dynamic_pointer_cast<RNaturalPerson>(readWhole(usersideFixture("person_natural"), std::function(readPerson)));
    ASSERT_TRUE(natural);
    EXPECT_EQ(natural->prefix, "MR");
    EXPECT_EQ(natural->firstName, "Kim");
    ASSERT_TRUE(natural->dateOfBirth);
    // 315532800 is 3652 whole days of 86400 seconds. A double holds a whole number of this size
    // exactly, so a plain equality check is enough.
    EXPECT_EQ(natural->dateOfBirth->seconds, 315532800.0);

    // A VAT number beyond 32 bits stays exact.
    auto company = std::dynamic_pointer_cast<RJuristicPerson>(readWhole(usersideFixture("person_juristic"), std::function(readPerson)));
    ASSERT_TRUE(company);
    EXPECT_EQ(company->vatNumber, 123456789012);
    EXPECT_EQ(company->department, "Purchasing");
    EXPECT_EQ(company->phone, std::nullopt);

    for (const char* name : {"person", "person_natural", "person_juristic"}) {
        auto b = usersideFixture(name);
        // Comparing whole records also covers the stored fields that have no check of their own
        // above.
        EXPECT_EQ(written(*readWhole(b, std::function(readPerson))), b) << name;
        expectEveryCutRefused(b, std::function(readPerson), name);
    }
}

TEST(PersonRecordsTest, UnknownPersonTypeGivesNoPersonAndBreaksTheRecordAroundIt) {
    // Type 3 belongs to no person class. The factory reports this by returning null, and leaves it
    // to the caller to decide whether that is an error.
    std::vector<uint8_t> b = {3, 0};
    ZDRInMemoryBuffer buffer{std::span<const uint8_t>(b)};
    EXPECT_EQ(RPersonFactory::createPersonWithReader(buffer), nullptr);

    // Inside an address the same null has to become an exception: how many bytes a person of
    // unknown type takes cannot be told, so whatever follows it in the record could not be found.
    auto address = usersideFixture("address");
    address[2] = 7;  // the person's type byte
    ZDRInMemoryBuffer inAddress{std::span<const uint8_t>(address)};
    EXPECT_THROW(RAddress{inAddress}, ZDRReaderException);
}

// A prefix has three forms: its text code, an index from 0 to 3 with 4 for none, and the message's
// number, which is the index plus 1 with 0 for none. "MRANDMS" is index 2 and number 3; an absent
// prefix is index 4 and number 0.
TEST(PersonRecordsTest, Prefixes) {
    RNaturalPerson p;
    struct Case {
        std::optional<std::string> prefix;
        int index;
    };
    // The match is exact, so lower-case "mr" counts as no prefix, just as empty and absent ones
    // do.
    for (const auto& c : std::vector<Case>{{"MS", 0}, {"MR", 1}, {"MRANDMS", 2}, {"FAMILY", 3}, {"", 4}, {std::nullopt, 4},
                                           {"mr", 4}}) {
        p.prefix = c.prefix;
        EXPECT_EQ(p.prefixIndex(), c.index) << c.prefix.value_or("(none)");
        EXPECT_EQ(RNaturalPerson::typesPrefixWithPrefix(c.index), c.index < 4 ? c.index + 1 : 0);
    }
    // On the way back the numbers 1 to 4 are the valid ones. Both neighbours of that range, 0 and
    // 5, give index 4 and not an index outside the table.
    EXPECT_EQ(RNaturalPerson::prefixWithTypesPrefix(0), 4);
    EXPECT_EQ(RNaturalPerson::prefixWithTypesPrefix(5), 4);
    EXPECT_EQ(RNaturalPerson::genderWithPrefix(1), "Mr");  // the English string table's word for the code "MR"
    EXPECT_EQ(RNaturalPerson::genderWithPrefix(4), "");
    // An index below the range gives an empty word, as the index for no prefix does.
    EXPECT_EQ(RNaturalPerson::genderWithPrefix(-1), "");
}

TEST(PersonRecordsTest, PersonsThroughTheirMessages) {
    auto natural = std::dynamic_pointer_cast<RNaturalPerson>(readWhole(usersideFixture("person_natural"), std::function(readPerson)));
    auto message = natural->soapPerson();
    auto* asNatural = dynamic_cast<types_NaturalPerson*>(message.get());
    ASSERT_TRUE(asNatural);
    // "MR" has index 1, and the message's number is one higher.
    EXPECT_EQ(asNatural->prefix(), 2);
    EXPECT_EQ(asNatural->prename(), "Kim");
    // The class of the new person follows the message's actual class, although the message is
    // passed as its base type.
    auto back = RPersonFactory::createPersonWithSoapPerson(*message);
    EXPECT_EQ(written(*back), usersideFixture("person_natural"));

    auto company = readWhole(usersideFixture("person_juristic"), std::function(readPerson));
    auto companyBack = RPersonFactory::createPersonWithSoapPerson(*company->soapPerson());
    EXPECT_EQ(companyBack->getType(), RPerson::kJuristicPerson);
    EXPECT_EQ(written(*companyBack), usersideFixture("person_juristic"));

    types_NaturalPerson odd;
    // 9 lies outside the numbers for a prefix, so the person gets an empty prefix and is still
    // created. The name, which was not set, comes out as empty text.
    odd.setPrefix(9);
    auto oddPerson = std::dynamic_pointer_cast<RNaturalPerson>(RPersonFactory::createPersonWithSoapPerson(odd));
    EXPECT_EQ(oddPerson->prefix, "");
    EXPECT_EQ(oddPerson->name, "");

    // A message of the base class gives a plain person, neither natural nor juristic.
    types_Person plainMessage;
    plainMessage.setName("Plain");
    EXPECT_EQ(RPersonFactory::createPersonWithSoapPerson(plainMessage)->getType(), RPerson::kPerson);
}

TEST(PersonRecordsTest, PostalAddresses) {
    auto read = std::function([](ZDRReader& r) { return RPostalAddress(r); });
    auto address = readWhole(usersideFixture("postal_address"), read);
    EXPECT_TRUE(address.unDeliverable);
    EXPECT_EQ(address.town, "Zürich");
    EXPECT_EQ(address.poBox, std::nullopt);
    EXPECT_EQ(address.warehouseId, userRecordBytes("W2"));
    EXPECT_EQ(written(address), usersideFixture("postal_address"));
    expectEveryCutRefused(usersideFixture("postal_address"), read, "postal address");

    // Undeliverable travels as flag 1 both ways; the message's id is kept.
    auto message = address.soapAddress();
    EXPECT_EQ(message->flags(), std::vector<int32_t>{1});
    EXPECT_EQ(message->postOfficeBox(), std::nullopt);
    RPostalAddress back(*message);
    EXPECT_EQ(written(back), usersideFixture("postal_address"));

    types_PostalAddress bare;
    // No flags are set in this message, and without flag 1 the address counts as deliverable.
    bare.setStreet("Weg");
    RPostalAddress fromBare(bare);
    EXPECT_FALSE(fromBare.unDeliverable);
    EXPECT_EQ(fromBare.postalAddressId, std::nullopt);  // no random id for a message

    // An address made from nothing does get an id of its own, 4 bytes long, unlike the one built
    // from a message above.
    RPostalAddress fresh;
    ASSERT_TRUE(fresh.postalAddressId);
    EXPECT_EQ(fresh.postalAddressId->size(), 4u);
}

TEST(PersonRecordsTest, BuildingsAndConsignments) {
    auto readBuilding = std::function([](ZDRReader& r) { return RBuilding(r); });
    auto full = readWhole(usersideFixture("building"), readBuilding);
    EXPECT_EQ(full.name(), "Depot East");
    EXPECT_EQ(full.consignment(), "C-17");
    auto bare = readWhole(usersideFixture("building_bare"), readBuilding);
    // The bare record leaves out both optional parts, and each is read as nullopt, not as empty
    // data or text.
    EXPECT_EQ(bare.deliveryAddressId(), std::nullopt);
    EXPECT_EQ(bare.consignment(), std::nullopt);
    for (const char* name : {"building", "building_bare"}) {
        EXPECT_EQ(written(readWhole(usersideFixture(name), readBuilding)), usersideFixture(name)) << name;
        expectEveryCutRefused(usersideFixture(name), readBuilding, name);
    }
    // Id, name and two 0 flags.
    RBuilding built(userRecordBytes("B1"), "Hall 1", std::nullopt, std::nullopt);
    // Writing a building made in memory must give the bytes of the stored one, which ties the
    // constructor's arguments to the record's layout without going through the reader.
    EXPECT_EQ(written(built), usersideFixture("building_bare"));

    auto readConsignment = std::function([](ZDRReader& r) { return RConsignment(r); });
    auto consignment = readWhole(usersideFixture("consignment"), readConsignment);
    EXPECT_EQ(consignment.deliveryAddressId(), userRecordBytes("addr-7"));
    EXPECT_EQ(written(consignment), usersideFixture("consignment"));
    expectEveryCutRefused(usersideFixture("consignment"), readConsignment, "consignment");
}

// ---- Addresses

TEST(AddressRecordsTest, ReadWrittenBackAndCut) {
    auto read = std::function([](ZDRReader& r) { return std::make_shared<RAddress>(r); });
    auto address = readWhole(usersideFixture("address"), read);
    EXPECT_TRUE(address->isReadOnly());
    ASSERT_TRUE(address->person());
    EXPECT_EQ(address->person()->getType(), RPerson::kJuristicPerson);
    ASSERT_TRUE(address->postalAddress());
    EXPECT_EQ(address->postalAddress()->zip, "8001");
    EXPECT_EQ(written(*address), usersideFixture("address"));
    expectEveryCutRefused(usersideFixture("address"), read, "address");

    auto bare = readWhole(usersideFixture("address_bare"), read);
    // An address stored without a person or postal address keeps null for them. The defaults of a
    // newly made RAddress must not be filled in here, or writing it back would change the record.
    EXPECT_EQ(bare->person(), nullptr);
    EXPECT_EQ(bare->postalAddress(), nullptr);
    EXPECT_EQ(written(*bare), usersideFixture("address_bare"));

    // The id is not among the record's bytes; it is the key the record is stored under and has to
    // be set after reading.
    bare->setStoredKey(ZDRIdentByteArray::make(userRecordBytes("addr-7")));
    EXPECT_EQ(bare->id_(), userRecordBytes("addr-7"));
    // The identifier is the id in Base64: the six bytes of "addr-7" give eight characters, "add"
    // becoming "YWRk" and "r-7" becoming "ci03".
    EXPECT_EQ(bare->identifier(), "YWRkci03");
}

TEST(AddressRecordsTest, NewCopiedAndThroughMessages) {
    RAddress fresh;
    EXPECT_TRUE(ZDRIdGenerator::isLocalId(fresh.id_()));  // made on the device: never taken for one of the shop's
    ASSERT_TRUE(fresh.person());
    EXPECT_EQ(fresh.person()->getType(), RPerson::kJuristicPerson);
    ASSERT_TRUE(fresh.postalAddress());

    // The copy keeps the id but has its own person and postal address. If it shared them, the two
    // edits below would show up in the original.
    auto copy = fresh.copy();
    EXPECT_EQ(copy->id_(), fresh.id_());
    copy->person()->name = "Changed";
    copy->postalAddress()->town = "Bern";
    EXPECT_EQ(fresh.person()->name, "");
    EXPECT_EQ(fresh.postalAddress()->town, "");

    // A read-only address carries flag 1 in its message and comes back read-only.
    auto read = std::function([](ZDRReader& r) { return std::make_shared<RAddress>(r); });
    auto address = readWhole(usersideFixture("address"), read);
    // The id is set by hand because the record does not hold it. The message has to carry it,
    // while the bytes compared at the end stay those of the fixture.
    address->setId_(userRecordBytes("addr-9"));
    auto message = address->soapAddress();
    EXPECT_EQ(message->flags(), std::vector<int32_t>{1});
    auto back = RAddress::addressFromSoapAddress(*message);
    EXPECT_TRUE(back->isReadOnly());
    EXPECT_EQ(back->id_(), userRecordBytes("addr-9"));
    EXPECT_EQ(written(*back), usersideFixture("address"));

    types_Address empty;
    auto fromEmpty = RAddress::addressFromSoapAddress(empty);
    EXPECT_EQ(fromEmpty->person(), nullptr);  // no default addressee for a message
    // The id stays empty as well: a new local id would make an address from a message look like
    // one made on the device.
    EXPECT_EQ(fromEmpty->id_().size(), 0u);
}

// Every text of an address is stored behind a one-byte length: one of up to 255 bytes comes back from the record
// whole, a longer one is named (by the key path its form row binds) so that it is refused before it is stored cut.
TEST(AddressRecordsTest, EachTextTooLongForTheRecordIsNamedAndTheLongestComesBackWhole) {
    using Set = void (*)(RAddress&, const std::string&);
    struct Case {
        const char* keyPath;
        // True for fields that RNaturalPerson has. A new address starts with a RJuristicPerson,
        // and the setters dereference their cast unchecked, so a wrong value here would lead to a
        // null pointer.
        bool naturalPerson;
        Set set;
    } cases[] = {
        {"person.name", false, [](RAddress& a, const std::string& t) { a.person()->name = t; }},
        {"person.phone", false, [](RAddress& a, const std::string& t) { a.person()->phone = t; }},
        {"person.eMail", false, [](RAddress& a, const std::string& t) { a.person()->eMail = t; }},
        {"person.fax", false, [](RAddress& a, const std::string& t) { a.person()->fax = t; }},
        {"person.companyNameAttribute", false,
         [](RAddress& a, const std::string& t) { std::dynamic_pointer_cast<RJuristicPerson>(a.person())->companyNameAttribute = t; }},
        {"person.department", false,
         [](RAddress& a, const std::string& t) { std::dynamic_pointer_cast<RJuristicPerson>(a.person())->department = t; }},
        {"person.prefix", true,
         [](RAddress& a, const std::string& t) { std::dynamic_pointer_cast<RNaturalPerson>(a.person())->prefix = t; }},
        {"person.firstName", true,
         [](RAddress& a, const std::string& t) { std::dynamic_pointer_cast<RNaturalPerson>(a.person())->firstName = t; }},
        {"person.mobilePhone", true,
         [](RAddress& a, const std::string& t) { std::dynamic_pointer_cast<RNaturalPerson>(a.person())->mobilePhone = t; }},
        {"postalAddress.street", false, [](RAddress& a, const std::string& t) { a.postalAddress()->street = t; }},
        {"postalAddress.streetNumber", false, [](RAddress& a, const std::string& t) { a.postalAddress()->streetNumber = t; }},
        {"postalAddress.poBox", false, [](RAddress& a, const std::string& t) { a.postalAddress()->poBox = t; }},
        {"postalAddress.zip", false, [](RAddress& a, const std::string& t) { a.postalAddress()->zip = t; }},
        {"postalAddress.town", false, [](RAddress& a, const std::string& t) { a.postalAddress()->town = t; }},
        {"postalAddress.countryCode", false, [](RAddress& a, const std::string& t) { a.postalAddress()->countryCode = t; }},
    };
    std::string umlauts;  // "ü", two bytes each
    for (int i = 0; i < 64; ++i) umlauts += "\xC3\xBC";
    const std::string longest = std::string(127, 'a') + umlauts;  // 255 bytes
    // 128 letters and 64 umlauts are 192 letters but 128 + 128 = 256 bytes, one more than a length
    // byte can express. A limit that counted letters would let this text through.
    const std::string tooLong = std::string(128, 'a') + umlauts;  // 256 bytes, fewer letters than 255 'a's
    auto read = std::function([](ZDRReader& r) { return std::make_shared<RAddress>(r); });
    for (const auto& c : cases) {
        // Each row needs a new address; a text left too long by the row before could otherwise be
        // the one reported.
        RAddress address;
        if (c.naturalPerson) address.setPerson(std::make_shared<RNaturalPerson>());
        c.set(address, longest);
        EXPECT_EQ(address.keyPathOfTextTooLongToStore(), std::nullopt) << c.keyPath;
        auto back = readWhole(written(address), read);
        EXPECT_EQ(back->keyPathOfTextTooLongToStore(), std::nullopt) << c.keyPath;
        EXPECT_EQ(written(*back), written(address)) << c.keyPath;  // the text came back whole
        // This replaces the longest allowed text in the same field, so one added byte is the whole
        // difference between the accepted and the refused address.
        c.set(address, tooLong);
        EXPECT_EQ(address.keyPathOfTextTooLongToStore(), c.keyPath);
    }
    // With both parts missing there is no text to measure, and the check must cope with the null
    // pointers.
    RAddress bare;
    bare.setPerson(nullptr);
    bare.setPostalAddress(nullptr);
    EXPECT_EQ(bare.keyPathOfTextTooLongToStore(), std::nullopt);
}

// ---- Payment methods and credit cards

TEST(PaymentMethodRecordsTest, ReadWrittenBackAndCut) {
    auto method = readWhole(usersideFixture("payment_method"), std::function(readMethod));
    EXPECT_FALSE(method->isCreditCard());
    EXPECT_EQ(method->name(), "INVOICE");
    EXPECT_EQ(method->info(), "30 days net");

    // The same reader function serves both kinds: the record's type decides whether a RCreditCard
    // or a plain method comes back.
    auto card = std::dynamic_pointer_cast<RCreditCard>(readWhole(usersideFixture("credit_card"), std::function(readMethod)));
    ASSERT_TRUE(card);
    EXPECT_EQ(card->alias, "Business card");
    EXPECT_EQ(card->expYear, 2029);
    EXPECT_EQ(card->expMonth, 11);
    EXPECT_EQ(card->subType, "KMQ");
    EXPECT_EQ(card->info(), std::nullopt);

    auto bare = std::dynamic_pointer_cast<RCreditCard>(readWhole(usersideFixture("credit_card_bare"), std::function(readMethod)));
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->alias, std::nullopt);
    EXPECT_EQ(bare->maskedNumber, std::nullopt);

    for (const char* name : {"payment_method", "credit_card", "credit_card_bare"}) {
        EXPECT_EQ(written(*readWhole(usersideFixture(name), std::function(readMethod))), usersideFixture(name)) << name;
        expectEveryCutRefused(usersideFixture(name), std::function(readMethod), name);
    }
    // Type 2 is unknown here and gives null. readMethod is bypassed because it would turn that
    // null into an exception.
    std::vector<uint8_t> type2 = {2, 0, 0};
    ZDRInMemoryBuffer buffer{std::span<const uint8_t>(type2)};
    EXPECT_EQ(RPaymentMethod::paymentMethodWithReader(buffer), nullptr);
    // The plain class refuses a card record.
    auto cardBytes = usersideFixture("credit_card");
    // The constructor handles one fixed type and throws on any card record, so stored methods of
    // unknown kind have to be read through paymentMethodWithReader.
    ZDRInMemoryBuffer asPlain{std::span<const uint8_t>(cardBytes)};
    EXPECT_THROW(RPaymentMethod{asPlain}, ZDRReaderException);
}

TEST(PaymentMethodRecordsTest, ThroughMessages) {
    auto card = readWhole(usersideFixture("credit_card"), std::function(readMethod));
    // As with addresses, the id is not part of the record: it is set here, travels in the message,
    // and leaves the bytes compared below unchanged.
    card->setId_(userRecordBytes("pm-1"));
    auto message = card->soapPaymentMethod();
    auto* asCard = dynamic_cast<types_CreditCard*>(message.get());
    ASSERT_TRUE(asCard);
    // Names and sub types are numbers in the message and texts in the object; the card's "KMQ" is
    // sent as 1.
    EXPECT_EQ(asCard->name(), 2);
    EXPECT_EQ(asCard->subType(), 1);
    auto back = RPaymentMethod::paymentMethodFromSoapPaymentMethod(*message);
    EXPECT_TRUE(back->isCreditCard());
    EXPECT_EQ(back->id_(), userRecordBytes("pm-1"));
    EXPECT_EQ(written(*back), usersideFixture("credit_card"));

    types_PaymentMethod unknownName;
    // 12 stands for no known name. It is read as an empty name, and an empty name is sent as 0, so
    // the unknown number is not passed on.
    unknownName.setName(12);
    auto odd = RPaymentMethod::paymentMethodFromSoapPaymentMethod(unknownName);
    EXPECT_FALSE(odd->isCreditCard());
    EXPECT_EQ(odd->name(), "");
    EXPECT_EQ(odd->soapPaymentMethod()->name(), 0);
}

std::shared_ptr<RPaymentMethod> userRecordPlain(const char* name, const char* id = "") {
    return std::make_shared<RPaymentMethod>(name, std::nullopt, userRecordBytes(id));
}
// The sub type stays nullopt where none is given, which the sorting below treats differently from
// "KMQ" or "CUM".
std::shared_ptr<RPaymentMethod> card(const char* name, std::optional<std::string> subType, const char* id = "") {
    auto c = std::make_shared<RCreditCard>();
    c->setName(name);
    c->subType = std::move(subType);
    c->setId_(userRecordBytes(id));
    return c;
}
// Makes lists comparable as text, showing class, name and sub type in order: a RCreditCard "ECA"
// with "KMQ" gives "card ECA/KMQ", while a plain method "VIS" gives just "VIS".
std::vector<std::string> userRecordLabels(const RPaymentMethod::List& list) {
    std::vector<std::string> out;
    for (const auto& m : list) {
        auto c = std::dynamic_pointer_cast<RCreditCard>(m);
        out.push_back((c ? "card " : "") + m->name() + (c && c->subType ? "/" + *c->subType : ""));
    }
    return out;
}

TEST(PaymentMethodRecordsTest, ListsPickedFromTheMethods) {
    // "VIS" appears twice on purpose, once as a RCreditCard and once as a plain method, because
    // the three selections below tell them apart.
    RPaymentMethod::List methods = {userRecordPlain("INVOICE", "i"), card("VIS", std::nullopt, "c"), userRecordPlain("VIS", "v"),
                                    userRecordPlain("EINVOICE", "e")};
    // Leaves out the card and also the plain method that bears a card's name.
    EXPECT_EQ(userRecordLabels(RPaymentMethod::allowedPaymentMethods(methods)), (std::vector<std::string>{"INVOICE", "EINVOICE"}));
    // Selects by class, so the plain "VIS" is not in it.
    EXPECT_EQ(userRecordLabels(RCreditCard::creditCards(methods)), std::vector<std::string>{"card VIS"});
    // The reverse selection: plain methods whose name is that of a card, without the RCreditCard
    // objects themselves.
    EXPECT_EQ(userRecordLabels(RCreditCard::allowedCreditCards(methods)), std::vector<std::string>{"VIS"});

    // The input order differs from both expected results. "MAESTRO" has no place in either order
    // and is dropped, so seven cards go in and six come out.
    RPaymentMethod::List cards = {card("ECA", "CUM"), card("AMX", std::nullopt), card("ECA", "KMQ"),
                                  card("VIS", std::nullopt), card("ECA", std::nullopt), card("DIN", std::nullopt),
                                  card("MAESTRO", std::nullopt)};
    // The sub type matters here: "ECA" with "KMQ" comes before "VIS", while "ECA" without a sub
    // type or with "CUM" comes after it.
    EXPECT_EQ(userRecordLabels(RCreditCard::creditCardsSortedByKelmoOrder(cards)),
              (std::vector<std::string>{"card ECA/KMQ", "card VIS", "card ECA", "card ECA/CUM", "card DIN", "card AMX"}));
    // Here "VIS" leads, and the three "ECA" cards follow together in the order they had in the
    // input.
    EXPECT_EQ(userRecordLabels(RCreditCard::creditCardsSortedByFrequencyOfUsage(cards)),
              (std::vector<std::string>{"card VIS", "card ECA/CUM", "card ECA/KMQ", "card ECA", "card AMX", "card DIN"}));

    // The result is the list's own object, not a copy, since the comparison is between pointers.
    // An id that is not found, no id at all, or an empty list gives null.
    EXPECT_EQ(RPaymentMethod::selectedPaymentMethod(methods, userRecordBytes("v")), methods[2]);
    EXPECT_EQ(RPaymentMethod::selectedPaymentMethod(methods, userRecordBytes("x")), nullptr);
    EXPECT_EQ(RPaymentMethod::selectedPaymentMethod(methods, std::nullopt), nullptr);
    EXPECT_EQ(RPaymentMethod::selectedPaymentMethod({}, userRecordBytes("v")), nullptr);
    // The object with id "c" is the "VIS" card, whose name is 1 in a message.
    EXPECT_EQ(RPaymentMethod::selectedSoapPaymentMethod(methods, userRecordBytes("c"))->name(), 1);
}

}  // namespace

// ---- The customer's address fields

namespace {

// A customer's address fields: one code, in its record and in its message.
class CodedAddressFieldsMessage : public types_AddressFields {
public:
    std::string code;
};

// Stands in for the fields a customer adds to an address. The base class fixes the four ways in
// and out, two for the record and two for the message, and each pair must agree on what it
// carries.
class CodedAddressFields : public RAddressFields {
public:
    std::string code;
    // A missing text becomes an empty one, so this class does not tell absent from empty.
    void readFromReader(ZDRReader& reader) override { code = reader.copy1BString().value_or(""); }
    void writeToWriter(ZDRWriter& writer) const override { writer.write1BString(code); }
    void readFromSoapAddressFields(const types_AddressFields& message) override {
        // The message arrives as its base type. One of another class is ignored and leaves the
        // code as it was.
        if (auto* coded = dynamic_cast<const CodedAddressFieldsMessage*>(&message)) code = coded->code;
    }
    std::shared_ptr<types_AddressFields> soapAddressFields() const override {
        // The object keeps its derived class behind the base pointer, which is what the cast in
        // readFromSoapAddressFields relies on.
        auto message = std::make_shared<CodedAddressFieldsMessage>();
        message->code = code;
        return message;
    }
};

}  // namespace

// The address knows its extra fields just by their base class, so the class to create when a
// message comes back is looked up in the registry. It has to be registered before
// addressFromSoapAddress runs.
TEST(AddressRecordsTest, TheCustomersFieldsTravelInTheMessage) {
    auto& registry = platform::ClassRegistry::shared();
    registry.add<CodedAddressFields>(RAddress::kCustomFieldsClass);
    // The registry is shared by the whole process, and a class left in it would reach later tests.
    // A destructor does the removal because a failing ASSERT returns from the test early; being
    // declared before the addresses, this object is destroyed after them.
    struct Unregister {
        ~Unregister() { platform::ClassRegistry::shared().unregisterClass(RAddress::kCustomFieldsClass); }
    } unregister;

    RAddress address;
    auto fields = std::make_shared<CodedAddressFields>();
    fields->code = "DOCK-7";
    address.setAddressFields(fields);
    auto message = address.soapAddress();
    ASSERT_NE(message->addressFields(), nullptr);
    auto back = RAddress::addressFromSoapAddress(*message);
    // The cast succeeds only if the registered class was created, so it checks the lookup as well
    // as the text.
    auto backFields = std::dynamic_pointer_cast<const CodedAddressFields>(back->addressFields());
    ASSERT_NE(backFields, nullptr);
    EXPECT_EQ(backFields->code, "DOCK-7");

    // A message without them gives an address without them; an address without them sends none.
    types_Address userRecordPlain;
    // This holds even though the class is registered: the message decides whether there are
    // fields.
    EXPECT_EQ(RAddress::addressFromSoapAddress(userRecordPlain)->addressFields(), nullptr);
    RAddress bare;
    // Cleared explicitly, so the result does not depend on whether a new address starts with
    // fields of the registered class.
    bare.setAddressFields(nullptr);
    EXPECT_EQ(bare.soapAddress()->addressFields(), nullptr);
}

/*
 * Pins down the exact XML text that the webservice message classes produce. A table pairs small
 * factories with an element name, a prefix and the expected string; one parameterised test runs
 * each factory, writes the message through soaptest::writeXml and compares the whole text, so
 * attribute order, child order, prefixes and escaping count. Test names are derived from the
 * descriptions in the table. Two plain tests add a node built in a document without an envelope,
 * and dates, which depend on the process-wide time zone and so have to set and restore TZ around
 * the work.
 */
#include <gtest/gtest.h>
#include <cctype>
#include <ctime>
#include <functional>
#include "SoapTestSupport.h"
#include "webservice/CheckoutServiceMessages.h"

using namespace webservice;
using soaptest::bytes;

namespace {

// The message is built by a function rather than stored, so setting up the table during static
// initialisation creates no message objects; each one is made when its test runs.
struct WriteCase {
    const char* what;
    std::function<SoapMessagePtr()> make;
    const char* element;
    // Empty selects the message class's own prefix, as in types:order for types_Order; another
    // value replaces it on the outermost element only.
    const char* prefix;
    const char* expected;
};

template <class T>
std::shared_ptr<T> make() {
    return std::make_shared<T>();
}

// Descriptions must stay distinct even after caseName has dropped spaces and punctuation, because
// gtest rejects duplicate parameter names within a suite.
const WriteCase kWriteCases[] = {
    {"an empty base class writes a bare element", [] { return make<types_Order>(); }, "order", "",
     "<types:order/>"},
    {"a base type without content writes a bare element", [] { return make<page_Action>(); }, "action", "",
     "<page:action/>"},
    {"an empty derived class writes only its xsi:type", [] { return make<page_TextPage>(); }, "page", "",
     "<page:page xsi:type=\"page:TextPage\"/>"},
    {"a single short value carries the container's prefix and its xsi:type",
     [] {
         // The quantityStep element belongs to the article, hence types, while xsi:type names the
         // value's class in common. The two prefixes come from different classes and must not be
         // mixed up.
         auto article = make<types_Article>();
         auto step = make<common_SingleShortValue>();
         step->setValue(int16_t(5));
         article->setQuantityStep(step);
         return article;
     },
     "article", "", "<types:article><types:quantityStep xsi:type=\"common:SingleShortValue\" value=\"5\"/></types:article>"},
    {"a multi boolean value writes its default and entries in order",
     [] {
         auto v = make<common_MultiBooleanValue>();
         v->setDefault_(platform::SoapBoolean(false));
         // Both pairs deduce to the same type, const char* and bool, which the braced list needs
         // in order to be iterated.
         for (auto [id, on] : {std::pair{"a", true}, std::pair{"b", false}}) {
             auto e = make<common_MultiBooleanValueEntry>();
             // Ids are binary and are written as Base64: the single byte 0x61 of "a" becomes YQ==,
             // and 0x62 of "b" becomes Yg==.
             e->setId_(bytes(id));
             e->setValue(platform::SoapBoolean(on));
             v->addEntry(e);
         }
         return v;
     },
     "visible", "",
     "<common:visible xsi:type=\"common:MultiBooleanValue\" default=\"false\"><common:entry id=\"YQ==\" value=\"true\"/>"
     "<common:entry id=\"Yg==\" value=\"false\"/></common:visible>"},
    {"a cell page with two kinds of cell",
     [] {
         // The types prefix passed for this row reaches only the description element; cellgroup
         // and cell go back to page, the prefix of the classes that contain them.
         auto page = make<page_CellPage>();
         auto group = make<page_CellGroup>();
         auto text = make<page_TextCell>();
         text->setTitle("T");
         auto image = make<page_ImageCell>();
         image->setUrl("http://x/i.png");
         group->addCell(text);
         group->addCell(image);
         page->addCellgroup(group);
         return page;
     },
     "description", "types",
     "<types:description xsi:type=\"page:CellPage\"><page:cellgroup><page:cell xsi:type=\"page:TextCell\" title=\"T\"/>"
     "<page:cell xsi:type=\"page:ImageCell\" url=\"http://x/i.png\"/></page:cellgroup></types:description>"},
    {"a map action writes its location with its own prefix, then the address text",
     [] {
         auto action = make<page_MapAction>();
         // A location is not a derived class, so wgs84 gets no xsi:type, unlike the
         // SingleShortValue above. Both coordinates are exact in binary, so their text has no
         // rounding digits.
         auto where = make<common_Location>();
         where->setLatitude(47.5);
         where->setLongitude(8.25);
         action->setWgs84(where);
         action->setAddress("Main St 1 & Co <b>");
         return action;
     },
     "action", "",
     "<page:action xsi:type=\"page:MapAction\"><page:wgs84 latitude=\"47.5\" longitude=\"8.25\"/>"
     "<page:address>Main St 1 &amp; Co &lt;b&gt;</page:address></page:action>"},
    {"an articles action writes one element per identifier",
     [] {
         auto action = make<page_ArticlesAction>();
         // The quote has to become &quot; because the title is an attribute; in element text the
         // characters to escape are those of the address above.
         action->setTitle("x\"y");
         action->addArticleId(bytes("1"));
         action->addArticleId(bytes("22"));
         return action;
     },
     "action", "",
     "<page:action xsi:type=\"page:ArticlesAction\" title=\"x&quot;y\"><page:articleId>MQ==</page:articleId>"
     "<page:articleId>MjI=</page:articleId></page:action>"},
    {"a natural person writes the base attributes first",
     [] {
         // The setters run in exactly the reverse of the expected attribute order, which shows
         // that the order comes from the class and not from the calls.
         auto p = make<types_NaturalPerson>();
         p->setPrename("Ann");
         p->setPrefix(1);
         p->setFax("9");
         p->setName("Lee");
         return p;
     },
     "person", "", "<types:person xsi:type=\"types:NaturalPerson\" name=\"Lee\" fax=\"9\" prefix=\"MS\" prename=\"Ann\"/>"},
    {"enumeration codes: 0 in a list is an empty element, out of range is an empty attribute",
     [] {
         // Codes count from 1, so 1 is the first text of the field's table. A 0 in a list can't be
         // dropped without changing the number of entries, so it keeps its place as an empty
         // element.
         auto a = make<types_PostalAddress>();
         a->addFlags(1);
         a->addFlags(0);
         return a;
     },
     "postalAddress", "",
     "<types:postalAddress><types:flags>UNDELIVERABLE</types:flags><types:flags/></types:postalAddress>"},
    {"a payment method name code outside the table",
     [] {
         auto m = make<types_PaymentMethod>();
         // A single field treats only 0 as not set. Code 12 is set but has no text, so the
         // attribute appears with an empty value instead of vanishing.
         m->setName(12);
         m->setAvailable(platform::SoapBoolean(true));
         return m;
     },
     "paymentMethod", "", "<types:paymentMethod name=\"\" available=\"true\"/>"},
    {"a device: platform 0 is left out, type 2 is TABLET",
     [] {
         auto d = make<types_Device>();
         d->setType(2);
         d->setOsVersionNumber(17);
         return d;
     },
     "device", "", "<types:device type=\"TABLET\" osVersionNumber=\"17\"/>"},
    {"an order comment writes its type as a child element",
     [] {
         // Whether a field is an attribute or a child element is decided per field: type is an
         // attribute on a device but an element here, and code 2 means a different text in each.
         auto c = make<types_OrderComment>();
         c->setMaxLength(uint16_t(80));
         c->setType(2);
         return c;
     },
     "orderComment", "", "<types:orderComment maxLength=\"80\"><types:type>TEXTAREA</types:type></types:orderComment>"},
    {"an account writes attributes, then each element group in table order",
     [] {
         auto a = make<types_Account>();
         // This is 2^53 + 1, the first whole number a double can't hold; a conversion through
         // double would write a final 2 instead of 3.
         a->setCustomerNumber(int64_t(9007199254740993));
         // Groups are added in the reverse of the order expected in the output, while the two
         // delivery addresses must stay next to each other.
         a->addShoppinglists(make<types_Shoppinglist>());
         a->addOrders(make<types_Order>());
         a->addDeliveryAddresses(make<types_Address>());
         a->addDeliveryAddresses(make<types_Address>());
         a->setInvoiceAddress(make<types_Address>());
         return a;
     },
     "account", "",
     "<types:account customerNumber=\"9007199254740993\"><types:invoiceAddress/><types:deliveryAddresses/>"
     "<types:deliveryAddresses/><types:orders/><types:shoppinglists/></types:account>"},
    {"a rebate price with its fields",
     [] {
         auto p = make<types_RebatePrice>();
         p->setValue(900);
         p->setOldValue(1200);
         // An 8-bit value must come out as the number 8; streamed as a character it would be a
         // control character, which XML does not allow.
         p->setVat(uint8_t(8));
         p->setRebatePriceFields(make<types_RebatePriceFields>());
         return p;
     },
     "price", "",
     "<types:price xsi:type=\"types:RebatePrice\" vat=\"8\" value=\"900\" oldValue=\"1200\"><types:rebatePriceFields/>"
     "</types:price>"},
    {"a warehouse price: entries, then the fallback with its own xsi:type",
     [] {
         auto p = make<types_WarehousePrice>();
         p->setFallbackPricePerUnit(5);
         auto entry = make<types_WarehousePriceEntry>();
         entry->setPricePerUnit(4);
         p->addWarehousePriceEntry(entry);
         auto promo = make<types_PromotionPrice>();
         promo->setValue(3);
         p->setFallback(promo);
         // Although set last, priceFields is expected as the first child, ahead of the entry and
         // the fallback.
         p->setPriceFields(make<types_PriceFields>());
         return p;
     },
     "price", "",
     "<types:price xsi:type=\"types:WarehousePrice\" fallbackPricePerUnit=\"5\"><types:priceFields/>"
     "<types:warehousePriceEntry pricePerUnit=\"4\"/><types:fallback xsi:type=\"types:PromotionPrice\" value=\"3\"/>"
     "</types:price>"},
    {"a URL teaser", [] {
         auto t = make<types_URLTeaser>();
         t->setUrl("http://u");
         t->setImage("i");
         t->setName("n");
         return t;
     },
     "teaser", "", "<types:teaser xsi:type=\"types:URLTeaser\" name=\"n\" image=\"i\" url=\"http://u\"/>"},
    {"a user with two favourite articles", [] {
         auto u = make<types_User>();
         u->addFavoriteArticle(bytes("ab"));
         u->addFavoriteArticle(bytes("c"));
         // Level 4 has no text in its table, so the attribute is written empty, as with the
         // payment method name.
         u->setPricePermissionLevel(4);
         return u;
     },
     "user", "",
     "<types:user pricePermissionLevel=\"\"><types:favoriteArticle>YWI=</types:favoriteArticle>"
     "<types:favoriteArticle>Yw==</types:favoriteArticle></types:user>"},
    {"a period with flags and a 64-bit start", [] {
         auto p = make<types_Period>();
         // Too large for 32 bits, so a narrowing anywhere on the way to the text would change the
         // number.
         p->setStart(int64_t(1388534400000));
         // Code 1 is WARNING here but UNDELIVERABLE for a postal address: each field looks its
         // codes up in its own table.
         p->addFlags(1);
         p->addFlags(0);
         return p;
     },
     "period", "", "<types:period start=\"1388534400000\"><types:flags>WARNING</types:flags><types:flags/></types:period>"},
    {"a float keeps its single-precision value in the shortest text", [] {
         auto c = make<types_Currency>();
         // Widened to double, 1.1f is about 1.10000002384, so formatting it with double precision
         // would add digits that the float never meant.
         c->setExchangeRate(1.1f);
         return c;
     },
     "currency", "", "<types:currency exchangeRate=\"1.1\"/>"},
    {"a getSummary request leaves out what is not set; children carry the service prefix",
     [] {
         auto r = make<CheckoutService_getSummary>();
         auto order = make<types_Order>();
         auto pos = make<types_ArticlePosition>();
         pos->setQuantity(2);
         pos->setArticleId(bytes("A"));
         order->addPosition(pos);
         r->setOrder(order);
         r->setPartDelivery(platform::SoapBoolean(true));
         // An empty value that has been set is not the same as an unset one: it still writes an
         // empty sessionId element.
         r->setSessionId(SoapData{});
         auto ctx = make<types_RequestContext>();
         ctx->setLanguageCode("de");
         ctx->setTenantId(7);
         ctx->setDomainId(12);
         ctx->setCountryCode("CH");
         r->setRequestContext(ctx);
         return r;
     },
     "getSummary", "",
     "<CheckoutService:getSummary><CheckoutService:order><types:position xsi:type=\"types:ArticlePosition\" "
     "quantity=\"2\" articleId=\"QQ==\"/></CheckoutService:order><CheckoutService:partDelivery>true"
     "</CheckoutService:partDelivery><CheckoutService:sessionId/><CheckoutService:requestContext tenantId=\"7\" "
     "domainId=\"12\" countryCode=\"CH\" languageCode=\"de\"/></CheckoutService:getSummary>"},
    {"a placeOrder request writes checkoutId last",
     [] {
         auto r = make<CheckoutService_placeOrder>();
         r->setCheckoutId(bytes("c"));
         // A context without fields is still an object that was set, so its empty element has to
         // appear between voucher and checkoutId.
         r->setRequestContext(make<types_RequestContext>());
         r->setVoucher("V-1");
         return r;
     },
     "placeOrder", "",
     "<CheckoutService:placeOrder><CheckoutService:voucher>V-1</CheckoutService:voucher>"
     "<CheckoutService:requestContext/><CheckoutService:checkoutId>Yw==</CheckoutService:checkoutId>"
     "</CheckoutService:placeOrder>"},
};

// A case prints as its description (the functions and pointers inside it mean nothing to a reader).
void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.what; }

class Writing : public ::testing::TestWithParam<WriteCase> {};

TEST_P(Writing, WritesTheElement) {
    const WriteCase& c = GetParam();
    auto message = c.make();
    EXPECT_EQ(soaptest::writeXml(*message, c.element, c.prefix), c.expected) << c.what;
}

// Test names from the cases' descriptions, so they are the same on every run: "a URL teaser" is "aURLTeaser".
std::string caseName(const ::testing::TestParamInfo<WriteCase>& info) {
    std::string name;
    bool upper = false;
    for (const char* p = info.param.what; *p; ++p) {
        // The character functions are undefined for negative values, which a plain char can hold,
        // so the conversion comes first.
        unsigned char c = static_cast<unsigned char>(*p);
        if (!std::isalnum(c)) {
            // Skipped characters only mark the next kept one for upper case, so a run such as ": "
            // counts once: "codes: 0 in" gives "codes0In". With nothing kept yet the flag stays
            // off, and the name starts as written.
            upper = !name.empty();
            continue;
        }
        name += upper ? char(std::toupper(c)) : char(c);
        upper = false;
    }
    return name;
}

// The prefix makes the suite Messages/Writing, so it doesn't collide with the plain Writing suite
// below, which uses another fixture; gtest demands one fixture per suite.
INSTANTIATE_TEST_SUITE_P(Messages, Writing, ::testing::ValuesIn(kWriteCases), caseName);

}  // namespace

TEST(Writing, XsiTypeIsAPlainAttributeWithoutAnEnvelope) {
    auto doc = platform::XmlDocument::create();
    types_CreditCard card;
    card.setAlias("a");
    xmlNode* node = card.xmlNodeForDoc(doc->doc(), "paymentMethod");
    // Until it is made the root, the new node is not part of the tree, and toString would not
    // include it.
    xmlDocSetRootElement(doc->doc(), node);
    EXPECT_NE(doc->toString().find("<types:paymentMethod type=\"types:CreditCard\" alias=\"a\"/>"), std::string::npos);
}

TEST(Writing, DatesAreTheLocalDay) {
    // 00:30 local time east of UTC is still the previous day in UTC; the local day is written.
    const char* old = getenv("TZ");
    // Copied because the setenv below may overwrite the text that getenv points to; afterwards old
    // serves only to tell whether TZ was set.
    std::string saved = old ? old : "";
    // POSIX offsets count westwards, so XST-9 is nine hours east of UTC. Local 2014-03-05 00:30 is
    // then 2014-03-04 15:30 in UTC, and a writer using UTC would give the wrong day.
    setenv("TZ", "XST-9", 1);
    tzset();
    struct tm local {};
    // The year counts from 1900 and the month from 0, so 114 and 2 stand for March 2014; isdst -1
    // leaves daylight saving for mktime to work out.
    local.tm_year = 2014 - 1900;
    local.tm_mon = 2;
    local.tm_mday = 5;
    local.tm_min = 30;
    local.tm_isdst = -1;
    types_Order order;
    order.setDate(platform::Date(double(mktime(&local))));
    std::string written = soaptest::writeXml(order, "order");
    auto back = soaptest::read<types_Order>(written);
    // A failed read gives an empty string, so the comparison below reports it instead of a null
    // pointer being followed.
    std::string rewritten = back ? soaptest::writeXml(*back, "order") : "";
    if (old)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    // Writing, reading and rewriting must be finished before this point, since they need the test
    // zone; the strings are compared only once the old zone is back.
    tzset();
    EXPECT_EQ(written, "<types:order date=\"2014-03-05\"/>");
    EXPECT_EQ(rewritten, written);
}

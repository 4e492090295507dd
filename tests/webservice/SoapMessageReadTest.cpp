#include <gtest/gtest.h>
#include <functional>
#include "SoapTestSupport.h"
#include "webservice/CheckoutServiceMessages.h"

using namespace webservice;
using soaptest::bytes;
using soaptest::read;

TEST(Reading, NumbersByDeclaredKind) {
    struct Case { const char* element; std::function<void(const SoapMessagePtr&)> check; } cases[] = {
        // 16- and 8-bit kinds keep the low bits of the 32-bit reading.
        {"<x limit='40000' value='12'/>", [](auto m) {
             auto v = std::static_pointer_cast<types_ScalePriceValue>(m);
             EXPECT_EQ(v->limit(), int16_t(-25536));
             EXPECT_EQ(v->value(), 12);
         }},
        {"<x maxLength='70000'/>", [](auto m) { EXPECT_EQ(std::static_pointer_cast<types_OrderComment>(m)->maxLength(), 4464); }},
        {"<x perMill='300' amount='-7'/>", [](auto m) {
             auto v = std::static_pointer_cast<types_VatValue>(m);
             EXPECT_EQ(v->perMill(), 44);
             EXPECT_EQ(v->amount(), -7);
         }},
        {"<x number='200'/>", [](auto m) { EXPECT_EQ(std::static_pointer_cast<types_DeliveryState>(m)->number(), -56); }},
        {"<x number=' -3 '/>", [](auto m) { EXPECT_EQ(std::static_pointer_cast<types_DeliveryState>(m)->number(), -3); }},
        // 64-bit integers are read as integers: no detour through a double.
        {"<x start='9007199254740993' end='-9223372036854775808'/>", [](auto m) {
             auto p = std::static_pointer_cast<types_Period>(m);
             EXPECT_EQ(p->start(), int64_t(9007199254740993));
             EXPECT_EQ(p->end(), INT64_MIN);
         }},
        {"<x id='42' tenantId='99999999999'/>", [](auto m) {
             auto s = std::static_pointer_cast<types_Shop>(m);
             EXPECT_EQ(s->id_(), 42);
             EXPECT_EQ(s->tenantId(), INT32_MAX);
         }},
        {"<x exchangeRate='1.23456789012345'/>", [](auto m) {
             EXPECT_EQ(std::static_pointer_cast<types_Currency>(m)->exchangeRate(), 1.23456789012345f);
         }},
        {"<x latitude='47.1' />", [](auto m) {
             auto l = std::static_pointer_cast<common_Location>(m);
             EXPECT_EQ(l->latitude(), 47.1);
             EXPECT_FALSE(l->longitude());
         }},
    };
    const SoapClass* classes[] = {&types_ScalePriceValue::messageClass(), &types_OrderComment::messageClass(),
                                  &types_VatValue::messageClass(),        &types_DeliveryState::messageClass(),
                                  &types_DeliveryState::messageClass(),   &types_Period::messageClass(),
                                  &types_Shop::messageClass(),            &types_Currency::messageClass(),
                                  &common_Location::messageClass()};
    for (size_t i = 0; i < std::size(cases); ++i) {
        platform::ErrorPtr error;
        auto m = soaptest::readAs(*classes[i], cases[i].element, &error);
        ASSERT_TRUE(m) << cases[i].element << ": " << (error ? error->description() : "");
        cases[i].check(m);
    }
}

// A server that writes "12.7" where an integer is declared, or leaves a number empty, must not break a
// checkout step: numbers are read by their leading digits, and what holds none is 0.
TEST(Reading, NumbersAreReadLeniently) {
    struct Case {
        const char* what;
        const char* attribute;  // the text of an attribute
        int32_t asInt;          // types_Position quantity (32-bit attribute)
        int64_t asLong;         // types_Period start (64-bit attribute)
        int16_t asShort;        // types_StockEntry available (16-bit attribute)
        double asDouble;        // common_Location latitude
        float asFloat;          // types_Currency exchangeRate
    } cases[] = {
        {"a fraction", "12.7", 12, 12, 12, 12.7, 12.7f},
        {"letters after the digits", "42abc", 42, 42, 42, 42, 42},
        {"letters first", "A1", 0, 0, 0, 0, 0},
        {"empty text", "", 0, 0, 0, 0, 0},
        {"blanks and a sign", "  +7", 7, 7, 7, 7, 7},
        {"an exponent", "1e3", 1, 1, 1, 1000, 1000},
        {"a comma", "1,5", 1, 1, 1, 1, 1},
        {"beyond 32 bits", "4294967296", INT32_MAX, 4294967296, -1, 4294967296.0, 4294967296.0f},
        {"beyond 64 bits", "-99999999999999999999", INT32_MIN, INT64_MIN, 0, -1e20, -1e20f},
        {"the largest 64-bit value", "9223372036854775807", INT32_MAX, INT64_MAX, -1, 9223372036854775807.0,
         9223372036854775807.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text = c.attribute;
        auto position = read<types_Position>("<p quantity='" + text + "'/>");
        auto period = read<types_Period>("<p start='" + text + "'/>");
        auto stock = read<types_StockEntry>("<e available='" + text + "'/>");
        auto location = read<common_Location>("<l latitude='" + text + "'/>");
        auto currency = read<types_Currency>("<c exchangeRate='" + text + "'/>");
        ASSERT_TRUE(position && period && stock && location && currency);
        EXPECT_EQ(position->quantity(), c.asInt);
        EXPECT_EQ(period->start(), c.asLong);
        EXPECT_EQ(stock->available(), c.asShort);
        EXPECT_EQ(location->latitude(), c.asDouble);
        EXPECT_EQ(currency->exchangeRate(), c.asFloat);
    }

}

TEST(Reading, BooleansEnumerationsAndAbsentValues) {
    auto m = read<types_PaymentMethod>("<m name='MAESTRO' available='1'/>");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->name(), 5);
    EXPECT_TRUE(m->available()->boolValue());
    EXPECT_FALSE(m->id_());

    // Names compare exactly; an unknown name is 0 and is not written back.
    for (const char* name : {"maestro", "VISA", ""}) {
        auto other = read<types_PaymentMethod>(std::string("<m name='") + name + "' available='no'/>");
        ASSERT_TRUE(other);
        EXPECT_EQ(other->name(), 0) << name;
        EXPECT_FALSE(other->available()->boolValue());
        EXPECT_EQ(soaptest::writeXml(*other, "m"), "<types:m available=\"false\"/>");
    }
    EXPECT_EQ(types_PaymentMethod_nameFromString("SPOT"), 11);
    EXPECT_EQ(types_PaymentMethod_nameToString(12), "");
    EXPECT_EQ(types_User_pricePermissionLevelFromString("GROSS"), 2);
    EXPECT_EQ(types_Device_platformFromString("ios"), 0);
    EXPECT_EQ(types_CreditCard_subTypeToString(2), "CUM");

    // A boolean element is "true" or "false"; anything else is no value.
    auto summary = read<CheckoutService_getSummary>(
        "<s><partDelivery>1</partDelivery><reference></reference><voucher>V</voucher></s>");
    ASSERT_TRUE(summary);
    EXPECT_FALSE(summary->partDelivery());
    EXPECT_FALSE(summary->reference());  // an empty string element is absent
    EXPECT_EQ(summary->voucher(), "V");
    summary = read<CheckoutService_getSummary>("<s><partDelivery>false</partDelivery></s>");
    EXPECT_EQ(summary->partDelivery(), platform::SoapBoolean(false));
}

TEST(Reading, TextIsUnescapedOnce) {
    // The parser decodes "&amp;lt;" to the four characters "&lt;", and they stay so.
    auto action = read<page_MapAction>("<a><address>A &amp;lt; B &amp; C &lt; D</address></a>");
    ASSERT_TRUE(action);
    EXPECT_EQ(action->address(), "A &lt; B & C < D");
    // Written again, the text travels unchanged.
    auto back = read<page_MapAction>(soaptest::writeXml(*action, "a"));
    EXPECT_EQ(back->address(), action->address());
    auto withAttribute = read<types_Summary>("<s currentTermsAndConditionVersion='1 &amp;lt; 2'/>");
    EXPECT_EQ(withAttribute->currentTermsAndConditionVersion(), "1 &lt; 2");
}

TEST(Reading, ElementsByLocalNameInDocumentOrder) {
    auto order = read<types_Order>(
        "<o xmlns:other='urn:other' other:name='N' unknown='u'>"
        "<types:position quantity='1'/><!-- c --><other:position xsi:type='types:ArticlePosition' articleId='QQ=='/>"
        "text<position quantity='3'/><syncStamp changed='1'/><syncStamp changed='2' deleted='true'/><junk/></o>");
    ASSERT_TRUE(order);
    EXPECT_EQ(order->name(), "N");
    ASSERT_EQ(order->position().size(), 3u);
    EXPECT_EQ(order->position()[0]->quantity(), 1);
    auto article = std::dynamic_pointer_cast<types_ArticlePosition>(order->position()[1]);
    ASSERT_TRUE(article);
    EXPECT_EQ(article->articleId(), bytes("A"));
    EXPECT_EQ(order->position()[2]->className(), "types_Position");
    EXPECT_EQ(order->syncStamp()->changed(), 2);  // the last single element wins
}

TEST(Reading, XsiTypeChoosesTheClassByNamespace) {
    // Another prefix bound to the common namespace names the same class.
    auto cell = read<page_Cell>(
        "<c xmlns:c2='urn:com/quorvane/xml/common' id='1'><visible xsi:type='c2:SingleBooleanValue' value='false'/>"
        "<action xsi:type='page:URLAction' url='http://u'/></c>");
    ASSERT_TRUE(cell);
    auto visible = std::dynamic_pointer_cast<common_SingleBooleanValue>(cell->visible());
    ASSERT_TRUE(visible);
    EXPECT_FALSE(visible->value()->boolValue());
    EXPECT_EQ(cell->action()->className(), "page_URLAction");

    // Without xsi:type the declared class reads, and ignores what only derived classes declare.
    auto plain = read<page_Cell>("<c id='2' title='t' url='u'><visible value='true'/></c>");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->className(), "page_Cell");
    EXPECT_EQ(plain->visible()->className(), "common_BooleanValue");

    // A class name without a prefix is taken as it stands.
    auto teaser = read<types_Department>("<d><teaser xsi:type='types_ArticleTeaser' articleId='QQ=='/></d>");
    ASSERT_TRUE(teaser);
    EXPECT_EQ(teaser->teaser().at(0)->className(), "types_ArticleTeaser");
}

TEST(Reading, CheckoutReplies) {
    auto reply = read<CheckoutService_getSummaryResponse>(
        "<r><result checkoutId='Y2hr'><summary subTotal='1000' total='1100'>"
        "<summaryPosition name='fee' amount='100'/><vatValue perMill='80' amount='80'/>"
        "<vatValue perMill='25' amount='2'/></summary>"
        "<fullfillment date='2014-03-05'><position xsi:type='types:ArticlePosition' quantity='2'/></fullfillment>"
        "</result></r>");
    ASSERT_TRUE(reply);
    auto result = reply->result();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->checkoutId(), bytes("chk"));
    EXPECT_EQ(result->summary()->vatValue().size(), 2u);
    EXPECT_EQ(result->summary()->summaryPosition().size(), 1u);
    ASSERT_EQ(result->fullfillment().size(), 1u);
    EXPECT_TRUE(result->fullfillment()[0]->date());
    EXPECT_EQ(result->fullfillment()[0]->position()->className(), "types_ArticlePosition");
    // The checkout screens read the summary by key path.
    EXPECT_EQ(result->valueForKeyPath("summary.total").toInt(), 1100);
    EXPECT_EQ(result->valueForKeyPath("summary.vatValue").size(), 2u);
    EXPECT_TRUE(result->valueForKeyPath("summary.deliveryCosts").isNone());

    auto noId = read<CheckoutService_SummaryResponse>("<r/>");
    EXPECT_FALSE(noId->checkoutId());
    EXPECT_TRUE(noId->fullfillment().empty());

    auto placed = read<CheckoutService_OrderResponse>(
        "<r acceptanceMessage='Danke f\xC3\xBCr Ihre Bestellung'><order state='PENDING' name='N1'/></r>");
    ASSERT_TRUE(placed);
    EXPECT_EQ(placed->acceptanceMessage(), "Danke f\xC3\xBCr Ihre Bestellung");
    EXPECT_EQ(placed->order()->state(), 3);
}

TEST(Reading, ValueListsSkipWhatIsNoValue) {
    auto user = read<types_User>(
        "<u><favoriteArticle>YWI=</favoriteArticle><favoriteArticle>!!</favoriteArticle>"
        "<favoriteArticle/><favoriteArticle>Yw==</favoriteArticle></u>");
    ASSERT_TRUE(user);
    ASSERT_EQ(user->favoriteArticle().size(), 3u);  // broken Base64 gives nothing; empty text is empty data
    EXPECT_EQ(user->favoriteArticle()[0], bytes("ab"));
    EXPECT_TRUE(user->favoriteArticle()[1].empty());
    auto values = read<types_AddressValues>("<v><gender>f</gender><gender/><countries>CH</countries></v>");
    EXPECT_EQ(values->gender(), (std::vector<std::string>{"f"}));
    auto stock = read<types_Stock>("<s><flags>LOCKED</flags><flags>locked</flags><quantity/><quantity/></s>");
    EXPECT_EQ(stock->flags(), (std::vector<int32_t>{1, 0}));
    EXPECT_EQ(stock->quantity().size(), 2u);
}

// A shop server that adds a new derived type must not break every checkout step: a child whose xsi:type is
// unknown, or names a class that is not the declared one or derived from it, gives no value, and the rest of
// the reply is read. The registry stays closed: such a child never reads as any other class.
TEST(Reading, UnusableTypesGiveNoValueForThatChildOnly) {
    struct Case {
        const char* what;
        const char* reply;  // a getDeliveryInformation result: the second address carries the xsi:type
        size_t addresses;   // entries read
    } cases[] = {
        {"an unknown class", "types:Nothing", 2},
        {"an unknown namespace", "u:Address", 2},
        {"an undeclared prefix", "zz:Address", 2},
        {"an unrelated class", "types:CreditCard", 2},
        {"a class of another schema", "page:TextCell", 2},
        {"a class of the configuration files", "ZDRShopConfiguration_configuredLabel", 2},
        {"a class that is not registered at all", "ProjectManager", 2},
        {"the declared class itself", "types:Address", 3},
        {"the declared class by its full name", "types_Address", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto reply = read<CheckoutService_DeliveryInformationResponse>(
            std::string("<r xmlns:u='urn:unknown'><deliveryAddress id='QQ=='/>") +
            "<deliveryAddress xsi:type='" + c.reply + "' id='Qg=='><person name='x'/></deliveryAddress>" +
            "<deliveryAddress id='Qw=='/><deliveryMethod id='TQ=='/></r>");
        ASSERT_TRUE(reply);
        ASSERT_EQ(reply->deliveryAddress().size(), c.addresses);
        EXPECT_EQ(reply->deliveryAddress().front()->id_(), bytes("A"));
        EXPECT_EQ(reply->deliveryAddress().back()->id_(), bytes("C"));
        for (auto& address : reply->deliveryAddress()) EXPECT_EQ(address->className(), "types_Address");
        EXPECT_EQ(reply->deliveryMethod().size(), 1u);
    }

    // A single child is left empty, also when an earlier element of the same name had a value.
    auto scale = read<types_ScalePrice>(
        "<p><scalePrice xsi:type='types:Price'/><priceFields/><priceFields xsi:type='types:Nothing'/></p>");
    ASSERT_TRUE(scale);
    EXPECT_TRUE(scale->scalePrice().empty());
    EXPECT_FALSE(scale->priceFields());
    auto summary = read<CheckoutService_getSummaryResponse>(
        "<r><result><summary xsi:type='types:Order' total='1'/></result></r>");
    ASSERT_TRUE(summary && summary->result());
    EXPECT_FALSE(summary->result()->summary());

    // The root element has no rest to read: an unusable xsi:type there ends the read with its error.
    platform::ErrorPtr error;
    EXPECT_FALSE(soaptest::readAs(types_Position::messageClass(), "<p xsi:type='CheckoutService:placeOrder'/>", &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), kSoapMappingUnsuitableType);
    EXPECT_FALSE(soaptest::readAs(types_Position::messageClass(), "<p xsi:type='types:Nothing'/>", &error));
    EXPECT_EQ(error->code(), kSoapMappingUnknownType);
}

// A plain value element carries no type of its own: with an xsi:type, whatever its namespace, it gives no value.
TEST(Reading, PlainValueElementWithXsiTypeGivesNoValue) {
    for (const char* type : {"xsd:string", "types:Order", "unknown", "zz:x"}) {
        SCOPED_TRACE(type);
        auto d = read<types_Department>(std::string("<d><children>before</children><children xsi:type='") + type +
                                        "'>a,b</children><articles xsi:type='" + type + "'>c</articles></d>");
        ASSERT_TRUE(d);
        EXPECT_FALSE(d->children());
        EXPECT_FALSE(d->articles());
        auto user = read<types_User>(std::string("<u><favoriteArticle>YWI=</favoriteArticle><favoriteArticle xsi:type='") +
                                     type + "'>Yw==</favoriteArticle></u>");
        ASSERT_TRUE(user);
        EXPECT_EQ(user->favoriteArticle().size(), 1u);
        auto stock = read<types_Stock>(std::string("<s><flags>LOCKED</flags><flags xsi:type='") + type +
                                       "'>LOCKED</flags></s>");
        EXPECT_EQ(stock->flags(), (std::vector<int32_t>{1}));
    }
}

// The shop type's own edge cases: integer identifiers, lists in document order.
TEST(Reading, ShopEdgeCases) {
    struct Case { const char* element; std::optional<int32_t> id; size_t prices; } cases[] = {
        {"<s id='42'/>", 42, 0},
        {"<s id='A1'/>", 0, 0},
        {"<s/>", std::nullopt, 0},
        {"<s id='7'><price xsi:type='types:ScalePrice'/><price xsi:type='types:StandardPrice'/>"
         "<price xsi:type='types:NoSuchPrice'/></s>", 7, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.element);
        auto shop = read<types_Shop>(c.element);
        ASSERT_TRUE(shop);
        EXPECT_EQ(shop->id_(), c.id);
        EXPECT_EQ(shop->price().size(), c.prices);
    }
    auto shop = read<types_Shop>("<s><price xsi:type='types:ScalePrice'/><price xsi:type='types:StandardPrice'/></s>");
    EXPECT_EQ(shop->price().at(0)->className(), "types_ScalePrice");
    EXPECT_EQ(shop->price().at(1)->className(), "types_StandardPrice");

    // A second companyShop replaces the first; shops keep document order.
    auto company = read<types_Company>(
        "<c><companyShop id='1'/><shop id='2'/><shop id='3'/><companyShop id='4'/></c>");
    ASSERT_TRUE(company);
    EXPECT_EQ(company->companyShop()->id_(), 4);
    ASSERT_EQ(company->shop().size(), 2u);
    EXPECT_EQ(company->shop()[1]->id_(), 3);
    // An information page without a page child has none and writes none back.
    auto information = read<types_Information>("<i id='QQ=='/>");
    EXPECT_FALSE(information->page());
    EXPECT_EQ(soaptest::writeXml(*information, "information"), "<types:information id=\"QQ==\"/>");
    // A building's consignment stays text, also when it looks like Base64.
    auto building = read<types_Building>("<b consignment='QQ=='/>");
    EXPECT_EQ(building->consignment(), "QQ==");
}

TEST(Reading, UnacceptableReplyDocuments) {
    std::string deep;
    for (int i = 0; i < 200; ++i) deep += "<types:position>";
    struct Case { const char* what; std::string text; } cases[] = {
        {"DOCTYPE", "<!DOCTYPE o [<!ELEMENT o ANY>]><o/>"},
        {"entity bomb",
         "<?xml version='1.0'?><!DOCTYPE o [<!ENTITY a 'aaaaaaaaaa'><!ENTITY b '&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;'>"
         "<!ENTITY c '&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;'><!ENTITY d '&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;'>]>"
         "<o name='&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;'/>"},
        {"external entity", "<!DOCTYPE o [<!ENTITY x SYSTEM 'file:///etc/passwd'>]><o name='&x;'/>"},
        {"over-deep nesting", "<o>" + deep + "</o>"},
        {"not well-formed", "<o><position></o>"},
        {"empty", ""},
        {"too large", "<o name='" + std::string(9 * 1024 * 1024, 'x') + "'/>"},
    };
    for (const auto& c : cases) {
        platform::ErrorPtr error;
        EXPECT_FALSE(deserializeMessageText<types_Order>(c.text, &error)) << c.what;
        ASSERT_TRUE(error) << c.what;
        EXPECT_EQ(error->domain(), kSoapMappingErrorDomain) << c.what;
        EXPECT_EQ(error->code(), kSoapMappingBadDocument) << c.what << ": " << error->description();
    }
    auto fine = deserializeMessageText<types_Order>("<o name='x &amp; y'/>");
    ASSERT_TRUE(fine);
    EXPECT_EQ(fine->name(), "x & y");
}

TEST(Reading, AttributesAndKeys) {
    auto card = read<types_CreditCard>("<c name='VIS' subType='cum' alias='a' expYear='2030'/>");
    ASSERT_TRUE(card);
    auto own = card->attributes();
    EXPECT_EQ(own.count("name"), 0u);  // the base's attributes are not the card's own
    EXPECT_EQ(own["subType"], platform::Value(0));
    EXPECT_EQ(own["alias"], platform::Value("a"));
    EXPECT_EQ(own["expYear"], platform::Value(2030));
    EXPECT_EQ(own.count("cardHolder"), 0u);
    EXPECT_EQ(card->valueForKey("name"), platform::Value(1));
    EXPECT_TRUE(card->valueForKey("syncStamp").isNone());
    EXPECT_THROW(card->valueForKey("nonsense"), std::exception);
    EXPECT_EQ(card->className(), "types_CreditCard");
    EXPECT_EQ(card->nsPrefix(), "types");
}

/*
 * Checks how a SOAP 1.1 or 1.2 fault element is read into a record, how that record becomes an
 * error, and how a readable reason is cut out of a server's fault string; a few value readings and
 * a period comparison follow. Most tests paste a fault together as text, parse it through one
 * helper and compare the record's optional fields or the error's user info. The language tests
 * change the shared localization and one test installs a static details hook, so they put that
 * state back for the tests after them.
 */
#include <gtest/gtest.h>
#include "foundation/ZDRLocalization.h"
#include "platform/Xml.h"
#include "webservice/SOAPFault.h"
#include "webservice/StringValues.h"
#include "webservice/TypesSchema.h"

using namespace webservice;

namespace {

// Null comes back, with the failure already recorded, when the text does not parse, so callers
// assert the result before they use it. The document is local: the record is read after the nodes
// it was made from have gone.
std::shared_ptr<SOAPFault> faultOf(const std::string& xml) {
    auto doc = platform::XmlDocument::parse(xml);
    EXPECT_TRUE(doc) << xml;
    return doc ? SOAPFault::deserializeNode(doc->root()) : nullptr;
}

// The namespace decides how a fault is read, not the prefix. Markup has to use the prefix its
// constant declares, s for 1.1 and e for 1.2, or the text holds an undeclared prefix.
const char* kSoap11 = "xmlns:s='http://schemas.xmlsoap.org/soap/envelope/'";
const char* kSoap12 = "xmlns:e='http://www.w3.org/2003/05/soap-envelope'";

}  // namespace

TEST(SOAPFault, Soap11FaultBecomesASoapError) {
    // The doubly escaped &amp;lt; must be unescaped once only, to &lt;, and not on to a bare angle
    // bracket. In the detail, the line break before the first element is skipped and the second
    // element plays no part.
    auto fault = faultOf(std::string("<s:Fault ") + kSoap11 +
                         "><faultcode>s:Server</faultcode><faultstring>Bad &amp;lt; login</faultstring>"
                         "<detail>\n  <authenticationException xmlns='urn:x'><why>x</why></authenticationException>"
                         "<other/></detail></s:Fault>");
    ASSERT_TRUE(fault);
    auto error = errorFromSOAPFault(fault.get());
    EXPECT_EQ(error->domain(), "SOAP");
    EXPECT_EQ(error->code(), -1);
    EXPECT_EQ(error->userInfo()["detail"], platform::Value("authenticationException"));
    EXPECT_EQ(error->userInfo()["faultcode"], platform::Value("s:Server"));
    EXPECT_EQ(error->userInfo()["faultstring"], platform::Value("Bad &lt; login"));
    EXPECT_TRUE(error->userInfo()["faultactor"].isNone());
    // Three entries are detail, faultcode and faultstring. The actor the fault does not carry gets
    // no entry at all, not an empty one.
    EXPECT_EQ(error->userInfo().size(), 3u);
    EXPECT_EQ(error->message(), "Bad &lt; login");
}

TEST(SOAPFault, Soap12Fault) {
    auto fault = faultOf(std::string("<e:Fault ") + kSoap12 +
                         "><e:Code><e:Value>e:Sender</e:Value></e:Code><e:Reason> <e:Text xml:lang='en'>No</e:Text> "
                         "</e:Reason><e:Node>http://node</e:Node><e:Detail>text only</e:Detail></e:Fault>");
    ASSERT_TRUE(fault);
    EXPECT_EQ(fault->faultcode(), "e:Sender");
    EXPECT_EQ(fault->faultstring(), " No ");  // the whole text of Reason, white space included
    EXPECT_EQ(fault->faultactor(), "http://node");
    // The detail field holds the name of the first element inside Detail. Text alone has no such
    // name, so the field stays unset.
    EXPECT_FALSE(fault->detail());
}

// Mended fault: a Reason in several languages was read as all its Texts joined ("Article withdrawn.Artikel
// zurückgezogen."), which no string table knows and no user can read. The Text of the application's language is
// taken, else the first.
TEST(SOAPFault, ASoap12ReasonInSeveralLanguagesGivesTheOneTheUserReads) {
    const std::string reason =
        "<e:Reason><e:Text xml:lang='en'>Article withdrawn.</e:Text><e:Text xml:lang='de-CH'>Artikel zurückgezogen."
        "</e:Text></e:Reason>";
    struct Case {
        std::optional<std::string> language;
        const char* faultstring;
    };
    // The two sides write languages differently: de must match the longer tag de-CH, and de_CH
    // with an underscore must match the same tag with a hyphen.
    const Case cases[] = {
        {"de", "Artikel zurückgezogen."},
        {"de_CH", "Artikel zurückgezogen."},
        {"en", "Article withdrawn."},
        {"fr", "Article withdrawn."},  // none in French: the first
    };
    auto& localization = ZDRLocalization::sharedLocalization();
    // The localization object is shared, so its identifier is kept here and put back after the
    // loop. Later tests would otherwise run under the last row's fr.
    const auto before = localization.localeIdentifier();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language.value_or("system"));
        localization.setLocaleIdentifier(c.language);
        auto fault = faultOf(std::string("<e:Fault ") + kSoap12 + "><e:Code><e:Value>e:Sender</e:Value></e:Code>" +
                             reason + "</e:Fault>");
        ASSERT_TRUE(fault);
        EXPECT_EQ(fault->faultstring(), c.faultstring);
    }
    localization.setLocaleIdentifier(before);
}

// Mended fault: a Text with nothing in it, in the user's language (or first), was taken as the reason, and the
// user was told the shop refused the request without the reason it gave in another language.
TEST(SOAPFault, ASoap12ReasonTextWithNothingToReadIsPassedOver) {
    struct Case {
        const char* language;
        const char* reason;
        const char* faultstring;
    };
    // An empty, a blank and a self-closed Text count alike. In the third row the empty de is
    // skipped but de-AT still serves a German user before en does; in the fourth there is no
    // French and the first Text is empty, so the German one is the first with words in it.
    const Case cases[] = {
        {"de", "<e:Text xml:lang='de'></e:Text><e:Text xml:lang='en'>Article withdrawn.</e:Text>", "Article withdrawn."},
        {"de", "<e:Text xml:lang='de'> \n </e:Text><e:Text xml:lang='en'>Article withdrawn.</e:Text>", "Article withdrawn."},
        {"de", "<e:Text xml:lang='de'/><e:Text xml:lang='de-AT'>Artikel entfernt.</e:Text><e:Text xml:lang='en'>Gone."
               "</e:Text>", "Artikel entfernt."},
        {"fr", "<e:Text xml:lang='en'/><e:Text xml:lang='de'>Artikel entfernt.</e:Text>", "Artikel entfernt."},
        {"fr", "<e:Text xml:lang='en'/><e:Text xml:lang='de'></e:Text>", ""},  // nothing anywhere: nothing said
    };
    auto& localization = ZDRLocalization::sharedLocalization();
    const auto before = localization.localeIdentifier();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.language) + ": " + c.reason);
        localization.setLocaleIdentifier(std::string(c.language));
        auto fault = faultOf(std::string("<e:Fault ") + kSoap12 + "><e:Code><e:Value>e:Sender</e:Value></e:Code><e:Reason>" +
                             c.reason + "</e:Reason></e:Fault>");
        ASSERT_TRUE(fault);
        // An unset reason and an empty one are both accepted for the last row.
        EXPECT_EQ(fault->faultstring().value_or(""), c.faultstring);
    }
    localization.setLocaleIdentifier(before);
}

TEST(SOAPFault, OtherNamespacesGiveAnEmptyRecordAndStillAnError) {
    for (const char* xml : {"<Fault><faultcode>x</faultcode></Fault>",
                            "<f:Fault xmlns:f='urn:other'><faultcode>x</faultcode></f:Fault>"}) {
        // The local name Fault is not enough to have the children read, yet a record comes back
        // and not null.
        auto fault = faultOf(xml);
        ASSERT_TRUE(fault);
        EXPECT_FALSE(fault->faultcode());
        auto error = errorFromSOAPFault(fault.get());
        EXPECT_EQ(error->domain(), "SOAP");
        // No field was read, so nothing goes into the user info, but the caller still gets an
        // error and cannot take the reply for a success.
        EXPECT_EQ(error->userInfo().size(), 0u);
    }
    EXPECT_EQ(errorFromSOAPFault(nullptr)->domain(), "SOAP");
}

TEST(SOAPFault, DetailsHookAndSimpleFaultString) {
    // The marker's type does not matter. It is compared by identity, which shows that the hook's
    // own object reaches the record and then the error.
    auto marker = std::make_shared<types_SyncStamp>();
    std::string seen;
    SOAPFault::setDetailsHook([&](const _xmlNode* detail) -> std::shared_ptr<platform::Object> {
        seen = platform::xml::text(detail);
        return marker;
    });
    auto fault = faultOf(std::string("<s:Fault ") + kSoap11 +
                         "><faultstring>System.Web.Services.Protocols.SoapException: Session expired\n   at "
                         "Server.Check()\n   at Server.Run()</faultstring><detail><sessionException>gone"
                         "</sessionException></detail></s:Fault>");
    // The hook holds references to locals of this test, so it is removed before an assertion can
    // leave the function. That it has run by now shows the details are read while the fault is
    // deserialized.
    SOAPFault::setDetailsHook(nullptr);
    ASSERT_TRUE(fault);
    EXPECT_EQ(seen, "gone");
    EXPECT_EQ(fault->details(), marker);
    EXPECT_EQ(errorFromSOAPFault(fault.get())->userInfo()["details"].object(), marker);
    EXPECT_EQ(fault->simpleFaultString(), "Session expired");
    // Without a fault string there is no simple one either, and a string with neither prefix nor
    // stack trace comes back unchanged.
    SOAPFault plain;
    EXPECT_FALSE(plain.simpleFaultString());
    plain.setFaultstring("Just this");
    EXPECT_EQ(plain.simpleFaultString(), "Just this");
}

// Reading skips leading space and stops at the first character that is no digit; with no digits it
// gives 0. Values too large for the type wrap: 70000 - 65536 is 4464, and 200 - 256 is -56.
// Escaping treats each ampersand as plain text, even one that already begins an entity.
TEST(StringValues, IntegerReadings) {
    EXPECT_EQ(longValue(" 42x"), 42);
    EXPECT_EQ(longValue("x"), 0);
    EXPECT_EQ(shortValue("70000"), 4464);
    EXPECT_EQ(charValue("200"), -56);
    EXPECT_EQ(unsignedCharValue("200"), 200);
    EXPECT_EQ(xmlElementString("a & b &amp; c"), "a &amp; b &amp;amp; c");
}

TEST(Period, ComparisonAndDates) {
    // Only start and end take part in the comparison: b also has enabled and a flag set and still
    // equals a. The values are milliseconds and the dates seconds, so 1500 becomes 1.5.
    types_Period a, b;
    a.setStart(int64_t(1388534400000));
    a.setEnd(int64_t(1500));
    b.setStart(int64_t(1388534400000));
    b.setEnd(int64_t(1500));
    b.setEnabled(platform::SoapBoolean(true));
    b.addFlags(1);
    EXPECT_TRUE(a.isEqualToPeriod(b));
    EXPECT_EQ(a.startDate().seconds, 1388534400.0);
    EXPECT_EQ(a.endDate().seconds, 1.5);
    types_Period open;
    open.setStart(int64_t(1));
    // A period without an end is equal to nothing, not even itself, and its end date reads as 0.
    EXPECT_FALSE(open.isEqualToPeriod(open));
    EXPECT_EQ(open.endDate().seconds, 0.0);
}

// A .NET service words its stack trace in the language of the machine it runs on ("at" in English, "bei" in
// German, "à" in French): the trace is cut wherever its frames begin, in any of them, and a reason whose later
// lines are indented prose keeps them.
TEST(SOAPFault, TheStackTraceIsCutInTheLanguageTheServerWordsIt) {
    const std::string prefix = "System.Web.Services.Protocols.SoapException: ";
    // The cut falls at the line feed before the first frame, so a reason with Windows line ends
    // keeps its carriage return. The French frames carry a generic arity mark and angle brackets,
    // which must not hide them. The prose row is indented and has parentheses like a frame, but
    // stays whole.
    struct Case {
        const char* name;
        std::string reason;
        const char* simple;
    } const cases[] = {
        {"English", prefix + "Closed.\n   at Shop.Orders.Check(Order o)\n   at Shop.Orders.Place(String s)", "Closed."},
        {"German", prefix + "Geschlossen.\r\n   bei Shop.Orders.Check(Order o) in C:\\src\\Orders.cs:Zeile 12\r\n   bei "
                            "Shop.Orders.Place(String s)",
         "Geschlossen.\r"},
        {"French", prefix + "Fermé.\n   à Shop.Orders`1.Check[T](T o)\n   à Shop.Orders.<Place>b__0()", "Fermé."},
        {"indented prose stays", "Closed for stock-taking.\n   Open again on Monday (as usual).",
         "Closed for stock-taking.\n   Open again on Monday (as usual)."},
    };
    for (const auto& c : cases) EXPECT_EQ(SOAPFault::simpleFaultString(c.reason), c.simple) << c.name;
}

// The exception prefix goes wherever it stands, as often as it stands there, and so does one that taking
// another out joins together; text that only resembles it stays.
TEST(SOAPFault, EveryExceptionPrefixIsTakenOut) {
    const std::string prefix = "System.Web.Services.Protocols.SoapException: ";
    std::string nested;
    // 3000 prefixes of 45 characters make 135000 characters, enough for a search that starts over
    // after each removal to show in the running time.
    for (int i = 0; i < 3000; ++i) nested += prefix;
    // In the joined rows the outer halves, System.Web. and Services.Protocols.SoapException: with
    // its space, meet only once the prefix between them is out, so one plain pass from left to
    // right would leave a prefix behind. The near miss lacks the space after the colon, and that
    // space is part of what is matched.
    struct Case {
        const char* name;
        std::string reason;
        std::string simple;
    } const cases[] = {
        {"none", "Closed.", "Closed."},
        {"only the prefix", prefix, ""},
        {"at the start", prefix + "Closed.", "Closed."},
        {"nested exceptions", prefix + prefix + prefix + "Closed.", "Closed."},
        {"in the middle", "Order: " + prefix + "closed.", "Order: closed."},
        {"at the end", "Closed. " + prefix, "Closed. "},
        {"joined by taking one out", "System.Web." + prefix + "Services.Protocols.SoapException: Closed.", "Closed."},
        {"joined twice", "System." + std::string("Web.") + prefix + prefix + "Services.Protocols.SoapException: x",
         "x"},
        {"a near miss stays", "System.Web.Services.Protocols.SoapException:Closed.",
         "System.Web.Services.Protocols.SoapException:Closed."},
        {"a cut prefix stays", "System.Web.Services.Protocols.Soap", "System.Web.Services.Protocols.Soap"},
        {"thousands nested", nested + "Closed.\n   at Shop.Orders.Check(Order o)", "Closed."},
        {"thousands joined", "System.Web." + nested + "Services.Protocols.SoapException: Closed.", "Closed."},
    };
    for (const auto& c : cases) EXPECT_EQ(SOAPFault::simpleFaultString(c.reason), c.simple) << c.name;
}

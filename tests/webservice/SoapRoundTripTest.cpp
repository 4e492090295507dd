/*
 * Checks the message classes against their own tables instead of hand-written examples. Filler
 * walks a class's field descriptions and gives the fields values, recursing into child objects.
 * The tests run over allSoapClasses: they write filled and empty messages, read the filled ones
 * back and compare the second text with the first, and let xmllint judge a document holding one
 * message of each class. The last test damages the text of a filled user and requires each attempt
 * to give either a message or an error.
 */
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include "SoapTestSupport.h"
#include "platform/soap/SoapBaseTypes.h"
#include "webservice/CheckoutServiceMessages.h"

using namespace webservice;

namespace {

// Fills every field of a message from the class tables: each kind gets a value that exercises its text
// form, children get an object of a derived class where the schema has one (so xsi:type is exercised), and
// lists get two entries. Nesting stops after a few levels, since some types contain themselves.
class Filler {
public:
    void fill(platform::XmlObject& m, int depth) {
        std::vector<const SoapClass*> chain;
        // Inserting at the front puts the root class first, so inherited fields are filled before
        // a class's own.
        for (const SoapClass* c = &m.xmlClass(); c; c = c->base) chain.insert(chain.begin(), c);
        for (const SoapClass* c : chain)
            for (const auto& f : c->fields) fillField(m, f, depth);
    }

private:
    void fillField(platform::XmlObject& m, const SoapField& f, int depth) {
        // Counts skipped objects too. Values depend only on the path through the tables, so a
        // failure repeats exactly with a fresh Filler.
        ++counter_;
        void* p = f.member ? f.member(m) : nullptr;
        if (f.kind == SoapKind::Object) {
            // The top message has depth 0, so objects exist at depths 0 to 3 and those at 3 get no
            // children; without this, self-containing types would recurse forever.
            if (depth >= 3) return;
            for (int i = 0; i < (f.form == SoapForm::List ? 2 : 1); ++i) f.put(m, child(f.declared(), depth, i));
            return;
        }
        // Enumerations are stored as plain int32_t with 0 for not set, not as optionals, so they
        // can't go through set. The table size is the highest valid code: with two texts a list
        // gets 2 and 0.
        if (f.kind == SoapKind::Enumeration) {
            if (f.form == SoapForm::List)
                *static_cast<std::vector<int32_t>*>(p) = {int32_t(f.enumeration->texts.size()), 0};
            else
                *static_cast<int32_t*>(p) = int32_t(f.enumeration->texts.size());
            return;
        }
        bool list = f.form == SoapForm::List;
        switch (f.kind) {
            case SoapKind::String: set<std::string>(p, list, "text " + std::to_string(counter_) + " & <more>"); break;
            // The zero byte would cut the value short if it were handled as a C string, and 0xff
            // exposes sign mistakes.
            case SoapKind::Binary: set<SoapData>(p, list, SoapData{0, 0xff, uint8_t(counter_)}); break;
            case SoapKind::Int: set<int32_t>(p, list, -2000000000 + counter_); break;
            case SoapKind::Long: set<int64_t>(p, list, int64_t(9007199254740993) + counter_); break;
            case SoapKind::Short: set<int16_t>(p, list, int16_t(-32000 + counter_)); break;
            // The cast wraps once the counter passes 535: 65000 + 600 becomes 64, still a legal
            // value.
            case SoapKind::UnsignedShort: set<uint16_t>(p, list, uint16_t(65000 + counter_)); break;
            case SoapKind::Byte: set<int8_t>(p, list, int8_t(-100)); break;
            case SoapKind::UnsignedByte: set<uint8_t>(p, list, uint8_t(250)); break;
            case SoapKind::Float: set<float>(p, list, 0.1f * float(counter_)); break;
            // A third has no exact decimal form, so the text needs nearly full double precision to
            // read back as the same number.
            case SoapKind::Double: set<double>(p, list, 1.0 / 3.0 + counter_); break;
            case SoapKind::Boolean: set<platform::SoapBoolean>(p, list, platform::SoapBoolean(counter_ % 2 == 0)); break;
            case SoapKind::Date: set<platform::Date>(p, list, *platform::soap::parseIso8601("2014-03-05")); break;
            default: break;
        }
    }

    // The pointer is untyped, so T must be exactly the element type of the field's vector or
    // optional; nothing checks it. Lists get the same value twice, so equal entries must survive
    // too.
    template <class T>
    void set(void* p, bool list, T value) {
        if (list)
            *static_cast<std::vector<T>*>(p) = {value, value};
        else
            *static_cast<std::optional<T>*>(p) = value;
    }

    platform::XmlObjectPtr child(const SoapClass& declared, int depth, int variant) {
        std::vector<const SoapClass*> derived;
        for (const SoapClass* c : allSoapClasses())
            if (c != &declared && c->isKindOf(declared)) derived.push_back(c);
        // Variant and depth together rotate through the derived classes. With three of them, a
        // list at depth 0 gets numbers 0 and 1, and at depth 2 numbers 2 and 0. A class without
        // derived ones is used itself.
        const SoapClass& cls = derived.empty() ? declared : *derived[size_t(variant + depth) % derived.size()];
        auto m = cls.create();
        fill(*m, depth + 1);
        return m;
    }

    int counter_ = 0;
};

}  // namespace

TEST(RoundTrip, EveryMessageClassReadsBackWhatItWrote) {
    auto classes = allSoapClasses();
    std::map<std::string, int> perSchema;
    for (const SoapClass* cls : classes) ++perSchema[cls->prefix];
    // Fixed counts catch a class that drops out of the list, which the loop below would never
    // notice. A missing prefix reads as 0 and fails here.
    EXPECT_EQ(perSchema["common"], 17);
    EXPECT_EQ(perSchema["page"], 19);
    EXPECT_EQ(perSchema["types"], 62);
    EXPECT_EQ(perSchema["CheckoutService"], 10);
    for (const SoapClass* cls : classes) {
        auto original = cls->create();
        ASSERT_EQ(original->className(), cls->name);
        Filler().fill(*original, 0);
        std::string written = soaptest::writeXml(*original, "value");
        platform::ErrorPtr error;
        SoapMessagePtr back = soaptest::readAs(*cls, written, &error);
        // The error is followed only when the read failed, because gtest evaluates the streamed
        // message only then.
        ASSERT_TRUE(back) << cls->name << ": " << error->description();
        EXPECT_EQ(back->className(), cls->name);
        EXPECT_EQ(soaptest::writeXml(*back, "value"), written) << cls->name;
    }
}

TEST(RoundTrip, EmptyObjectsWriteEmptyElements) {
    for (const SoapClass* cls : allSoapClasses()) {
        auto empty = cls->create();
        std::string expected = "<" + cls->prefix + ":e" +
                               (cls->isDerived() ? " xsi:type=\"" + cls->xsiType() + "\"" : std::string()) + "/>";
        EXPECT_EQ(soaptest::writeXml(*empty, "e"), expected);
    }
}

TEST(RoundTrip, XmllintAcceptsTheWriterOutput) {
    // The root declares the namespaces, so the messages added under the body can use their
    // prefixes in one shared document.
    auto doc = platform::XmlDocument::parse(std::string("<soap:Envelope") + soaptest::kDeclarations +
                                            "><soap:Body/></soap:Envelope>");
    xmlNode* body = platform::xml::firstElement(doc->root());
    for (const SoapClass* cls : allSoapClasses()) {
        auto m = cls->create();
        Filler().fill(*m, 0);
        xmlAddChild(body, m->xmlNodeForDoc(doc->doc(), "value"));
    }
    // The process id keeps test runs going on at the same time from overwriting each other's file.
    auto path = std::filesystem::temp_directory_path() / ("soap-writer-" + std::to_string(getpid()) + ".xml");
    {
        // The inner block closes the stream, so the text is fully on disk before xmllint opens it.
        std::ofstream out(path, std::ios::binary);
        out << doc->toString(true);
    }
    std::string command = "xmllint --noout '" + path.string() + "' 2>&1";
    // Needs xmllint on the path; if it is absent the shell returns a non-zero status and the test
    // fails.
    int status = std::system(command.c_str());
    std::filesystem::remove(path);
    EXPECT_EQ(status, 0) << command;

    // And the check itself refuses a broken document.
    std::ofstream(path) << "<a><b></a>";
    EXPECT_NE(std::system(("xmllint --noout '" + path.string() + "' 2>/dev/null").c_str()), 0);
    std::filesystem::remove(path);
}

TEST(RoundTrip, DamagedRepliesNeverCrash) {
    // Every cut and a few byte changes of a rich reply: each either reads or ends in an error.
    types_User user;
    Filler().fill(user, 0);
    // The wrapper supplies the namespace declarations that the user element relies on.
    std::string text = std::string("<wrapper") + soaptest::kDeclarations + ">" + soaptest::writeXml(user, "user") +
                       "</wrapper>";
    size_t read = 0, refused = 0;
    auto attempt = [&](const std::string& damaged) {
        platform::ErrorPtr error;
        auto doc = parseSoapReply(damaged, &error);
        SoapMessagePtr m = doc ? deserializeDeclared(types_User::messageClass(),
                                                     platform::xml::firstElement(doc->root()), &error)
                               : nullptr;
        if (m) {
            ++read;
        } else {
            ++refused;
            EXPECT_TRUE(error);
        }
    };
    // Starts with empty input and stops short of the full text, so the closing tag is always
    // incomplete.
    for (size_t cut = 0; cut < text.size(); cut += 7) attempt(text.substr(0, cut));
    for (size_t at = 0; at < text.size(); at += 5) {
        // The first two upset the markup, the colon upsets names and the others often leave it
        // well formed but alter a value or name. Where the byte already equals the character, the
        // text stays intact.
        for (char c : {'<', '"', 'x', '9', ':'}) {
            std::string damaged = text;
            damaged[at] = c;
            attempt(damaged);
        }
    }
    // Both outcomes must occur; otherwise the loops would pass even if nothing could be read or no
    // damage was noticed.
    EXPECT_GT(read, 0u);
    EXPECT_GT(refused, 0u);
}

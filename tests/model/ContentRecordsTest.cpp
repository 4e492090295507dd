/*
 * Feeds the content records with fixture files and hand-made bytes, checks what their accessors
 * answer, and in most cases writes them back to compare the bytes with the input. Small helpers at
 * the top turn bytes into records and records into bytes; the same helpers build damaged input for
 * the tests of refusal. Tags and pages go through their factories, which pick the class by a type
 * byte, while the other records are constructed straight from a reader. The warehouse choice and
 * the text cells' conversion switch are process-wide, so the fixture class clears them around the
 * tests.
 */
#include <gtest/gtest.h>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <thread>
#include "foundation/ZDRInMemoryBuffer.h"
#include "model/ContentReading.h"
#include "model/RAction.h"
#include "model/RConfigurationProfile.h"
#include "model/RDocument.h"
#include "model/RDocumentInfo.h"
#include "model/RPage.h"
#include "model/RPartList.h"
#include "model/RSupplier.h"
#include "model/RTag.h"
#include "model/RTeaser.h"
#include "model/RTiledImageProperties.h"
#include "support/VectorWriter.h"
#include "ModelFixtureFiles.h"

// The fixtures come from tests/model/write_content_fixtures.py, a writer independent of ours.
namespace {
using modelfixtures::fixture;
using testsupport::written;

using Bytes = std::vector<uint8_t>;

// Builds a record through its reader constructor and lets a ZDRReaderException pass to the caller.
// The bytes are often a temporary that is gone after the call, so a record must not depend on them
// later. Bytes left over are not noticed here; the comparisons with the written form catch a
// record that reads too little.
template <class T>
std::shared_ptr<T> contentReadAll(const Bytes& bytes) {
    ZDRInMemoryBuffer buffer{std::span<const uint8_t>(bytes)};
    return std::make_shared<T>(buffer);
}

// For reads that go through a factory function instead of a constructor. The buffer lives only for
// this call, so the read function must return something that stands without it.
template <class Read>
auto readWith(const Bytes& bytes, Read read) {
    ZDRInMemoryBuffer buffer{std::span<const uint8_t>(bytes)};
    return read(buffer);
}

// A type byte the factory does not know gives null here, not an exception, so callers check the
// pointer before using it.
RPagePtr readPage(const Bytes& bytes) {
    return readWith(bytes, [](ZDRReader& r) { return RPageFactory::createPageFromReader(r); });
}
RTagPtr readTag(const Bytes& bytes) {
    return readWith(bytes, [](ZDRReader& r) { return RTagFactory::createTagFromReader(r); });
}

// Writes through the factory, not the page itself, so that the result starts with the type byte
// that readPage needs to pick the class.
Bytes writtenPage(const RPage& page) {
    testsupport::VectorWriter w;
    RPageFactory::writePage(w, page);
    return w.data;
}
Bytes writtenTag(const RTag& tag) {
    testsupport::VectorWriter w;
    RTagFactory::writeTag(w, tag);
    return w.data;
}

// Least significant byte first: 200 becomes C8 00 00 00, and 1000 becomes E8 03 00 00.
void contentLe32(Bytes& v, uint32_t x) {
    for (int i = 0; i < 4; ++i) v.push_back(uint8_t(x >> (8 * i)));
}
// A character-data tag.
Bytes pcdata(const std::string& contentText) {
    // The length counts bytes, not characters, and no terminator follows: "x" becomes the type
    // byte, 1, 0, 0, 0 and 'x'.
    Bytes v{RTag::kPCData};
    contentLe32(v, uint32_t(contentText.size()));
    v.insert(v.end(), contentText.begin(), contentText.end());
    return v;
}
// A container tag around children.
Bytes container(uint8_t type, const std::vector<Bytes>& children) {
    // The number is the count of children, not of their bytes. A reader finds the end of the
    // container only by reading each child, which is why a child it cannot read spoils all that
    // follows.
    Bytes v{type};
    contentLe32(v, uint32_t(children.size()));
    for (const auto& c : children) v.insert(v.end(), c.begin(), c.end());
    return v;
}

// A tag object in memory, for building trees by hand; pcdata above gives the same kind of tag as
// raw bytes.
std::shared_ptr<RPCData> contentText(std::string t) { return std::make_shared<RPCData>(std::move(t)); }

// Both settings are static and outlive a test. Without the reset, a conversion switch left on
// would change the HTML that the cell page test expects, and a chosen warehouse could hide cells
// in a later test.
class ContentRecordsTest : public ::testing::Test {
protected:
    void SetUp() override { RecordContext::reset(); }
    void TearDown() override {
        RecordContext::reset();
        RTextCell::setUseAttributedTextSource(nullptr);
    }
};

// ---- Rich text

struct TagCase {
    const char* name;
    RTagPtr tag;
    std::string html;
};

// Each tree is turned into HTML twice, as built and after a trip through the writer and the
// reader. Text keeps complete entities as they are and escapes an ampersand that starts none:
// "&#;" has no digits and "&amp" no semicolon, so both get "&amp;" for their ampersand. Angle
// brackets are escaped throughout, quotes are not.
TEST_F(ContentRecordsTest, RichTextToHtml) {
    std::vector<TagCase> cases{
        {"empty body", std::make_shared<RBody>(std::vector<RTagPtr>{}), "<body></body>"},
        {"line break between texts", std::make_shared<RP>(std::vector<RTagPtr>{contentText("one"), std::make_shared<RBr>(), contentText("two")}),
         "<p>one<br/>two</p>"},
        {"entities kept", contentText("a &amp; b &#169; &#xA9; &nbsp;"), "a &amp; b &#169; &#xA9; &nbsp;"},
        {"bare ampersand", contentText("Tom & Jerry"), "Tom &amp; Jerry"},
        {"ampersand without semicolon", contentText("&amp and &#; and &#x;"), "&amp;amp and &amp;#; and &amp;#x;"},
        {"markup in text", contentText("<script>alert(1)</script>"), "&lt;script&gt;alert(1)&lt;/script&gt;"},
        {"comment in text", contentText("<!-- x -->"), "&lt;!-- x --&gt;"},
        {"quotes unchanged", contentText("\"q\" 'a'"), "\"q\" 'a'"},
        {"nested lists",
         std::make_shared<RUl>(std::vector<RTagPtr>{
             std::make_shared<RLi>(std::vector<RTagPtr>{contentText("a")}),
             std::make_shared<RLi>(std::vector<RTagPtr>{std::make_shared<RUl>(
                 std::vector<RTagPtr>{std::make_shared<RLi>(std::vector<RTagPtr>{contentText("b<c")})})})}),
         "<ul><li>a</li><li><ul><li>b&lt;c</li></ul></li></ul>"},
        {"inline nesting",
         std::make_shared<RH2>(std::vector<RTagPtr>{std::make_shared<RStrong>(std::vector<RTagPtr>{
             contentText("H"), std::make_shared<RSub>(std::vector<RTagPtr>{contentText("2")}), contentText("O"),
             std::make_shared<RSup>(std::vector<RTagPtr>{contentText("&reg;")})})}),
         "<h2><strong>H<sub>2</sub>O<sup>&reg;</sup></strong></h2>"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.tag->toString(), c.html) << c.name;
        // Written and read back, the tag gives the same text.
        auto back = readTag(writtenTag(*c.tag));
        // Stops the test before a null tag is used in the next line.
        ASSERT_TRUE(back) << c.name;
        EXPECT_EQ(back->toString(), c.html) << c.name;
    }
    // Escaping belongs to toString alone, so the stored text never holds the escaped form and
    // writing it back cannot escape it twice.
    auto pc = std::dynamic_pointer_cast<const RPCData>(contentText("x<y"));
    EXPECT_EQ(pc->content(), "x<y");  // the accessor gives the text as synced
}

TEST_F(ContentRecordsTest, NestedTagsFromFixture) {
    // The expected HTML includes an <h2> without children, which must keep both its tags.
    // Comparing the bytes at the end is stricter than comparing the HTML, since it also covers the
    // type bytes and counts.
    auto bytes = fixture("content_tags_nested.bin");
    auto tag = readTag(bytes);
    ASSERT_TRUE(tag);
    auto body = std::dynamic_pointer_cast<const RBody>(tag);
    ASSERT_TRUE(body);
    ASSERT_EQ(body->blocks().size(), 4u);
    EXPECT_TRUE(std::dynamic_pointer_cast<const RH1>(body->blocks()[0]));
    EXPECT_EQ(tag->toString(),
              "<body><h1>Caf\u00e9 &amp; Bar</h1><p>a &amp; b<br/><strong>x&lt;y&gt;</strong><sub>2</sub>"
              "<sup>&#169;</sup></p><ul><li><p>one</p></li><li><ul><li>deep</li></ul></li></ul><h2></h2></body>");
    EXPECT_EQ(writtenTag(*tag), bytes);
}

// Deep nesting is written into one buffer: every level's markup in place, and the fragment of a subtree is
// the same text wherever it is asked for.
TEST_F(ContentRecordsTest, DeeplyNestedTagsMakeOneText) {
    // Each round wraps the text so far and adds a line break after it, so the closing part grows
    // at its front. Two rounds give <strong><strong>a&amp;b &lt;c&gt;<br/></strong><br/></strong>.
    // The tree is built in memory, so the reader's bound on depth plays no part.
    RTagPtr tag = std::make_shared<RPCData>("a&b <c>");
    std::string open, close;
    for (int level = 0; level < 64; ++level) {
        tag = std::make_shared<RStrong>(std::vector<RTagPtr>{tag, std::make_shared<RBr>()});
        open += "<strong>";
        close = "<br/></strong>" + close;
    }
    EXPECT_EQ(tag->toString(), open + "a&amp;b &lt;c&gt;" + close);
    // A list of tags is joined with nothing between them, and the same tag object may stand in it
    // twice.
    EXPECT_EQ(tagsToString({tag, tag}), tag->toString() + tag->toString());
    EXPECT_EQ(std::make_shared<RUl>(std::vector<RTagPtr>{})->toString(), "<ul></ul>");
}

TEST_F(ContentRecordsTest, UnknownTagTypes) {
    // Type 11 alone: no tag, exactly one byte consumed.
    Bytes unknown{11, 4, 0, 0, 0, 0};
    // The buffer is kept at hand here, unlike in readTag, because the test asks how much is left:
    // five of the six bytes. The factory cannot skip the content of a type it does not know, so it
    // takes the type byte and stops.
    ZDRInMemoryBuffer buffer{std::span<const uint8_t>(unknown)};
    EXPECT_EQ(RTagFactory::createTagFromReader(buffer), nullptr);
    EXPECT_EQ(buffer.readAllBytes().size(), unknown.size() - 1);
    // Inside a container the record is broken: a container never holds a missing child.
    Bytes inside = container(RTag::kP, {pcdata("a"), Bytes{11}});
    EXPECT_THROW(readTag(inside), ZDRReaderException);
}

// ---- Pages and cells

TEST_F(ContentRecordsTest, CellPageFromFixture) {
    // One page holds the variants of cells, values and actions. The checks below follow the order
    // of the fixture, so the cell indexes depend on it.
    auto bytes = fixture("content_page_cells.bin");
    auto page = std::dynamic_pointer_cast<const RCellPage>(readPage(bytes));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->id(), "page-1");
    EXPECT_EQ(page->title(), "Cells");
    ASSERT_EQ(page->cellGroups().size(), 2u);
    const auto& first = *page->cellGroups()[0];
    EXPECT_EQ(first.name(), "Details");
    ASSERT_EQ(first.cells().size(), 4u);

    auto html = std::dynamic_pointer_cast<const RHtmlCell>(first.cells()[0]);
    ASSERT_TRUE(html);
    // The cell wraps its fragment in a document of its own with a relative link to htmlcell.css.
    // HTML pages link to htmlpage.css instead.
    EXPECT_EQ(html->toString(),
              "<html><head><link href=\"htmlcell.css\" rel=\"stylesheet\" type=\"text/css\" /></head><p>Hello</p></html>");
    // The address is given as stored: no scheme is added and the space is not escaped.
    EXPECT_EQ(std::dynamic_pointer_cast<const RURLAction>(html->action())->url(), "www.example.com/a b");
    EXPECT_FALSE(html->isVisible());  // no visibility: not visible

    auto image = std::dynamic_pointer_cast<const RImageCell>(first.cells()[1]);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->imageId(), 4711u);
    EXPECT_FALSE(image->action());
    EXPECT_TRUE(image->isVisible());  // no default warehouse: the default
    // The same cell object changes its answer from here on, as visibility is worked out from the
    // current warehouse source at each call and not fixed when the record is read.
    RecordContext::setWarehouseChoiceSource([] { return RecordContext::WarehouseChoice{ZDRData::copyOf("W1"), {}, 0}; });
    EXPECT_FALSE(image->isVisible());
    // The stored id is "W1", so a comparison that stopped at its length would take "W1x" for a
    // match. This choice stays in force for the checks of visibility below.
    RecordContext::setWarehouseChoiceSource([] { return RecordContext::WarehouseChoice{ZDRData::copyOf("W1x"), {}, 0}; });
    EXPECT_TRUE(image->isVisible());  // a longer id does not match

    auto kv = std::dynamic_pointer_cast<const RKeyValueCell>(first.cells()[2]);
    ASSERT_TRUE(kv);
    EXPECT_EQ(kv->key(), "Weight");
    EXPECT_EQ(kv->value(), "2 kg<sup>*</sup>");
    EXPECT_EQ(kv->iconIdentifier(), 701u);
    EXPECT_TRUE(kv->isVisible());

    auto note = std::dynamic_pointer_cast<const RTextCell>(first.cells()[3]);
    ASSERT_TRUE(note);
    EXPECT_EQ(note->title(), "Note");
    // The line separator U+2028 is kept as it is in the HTML; only the conversion to plain text
    // turns it into a line feed.
    EXPECT_EQ(note->text(), "<p>First</p><p>Second\u2028line</p>");  // no conversion asked for

    const auto& second = *page->cellGroups()[1];
    EXPECT_FALSE(second.id() || second.name());
    ASSERT_EQ(second.cells().size(), 6u);
    auto plain = std::dynamic_pointer_cast<const RTextCell>(second.cells()[0]);
    EXPECT_FALSE(plain->title());
    EXPECT_EQ(plain->text(), "plain");
    // A value that is missing and a value that is there but empty both give "" from value(). Only
    // tags() tells them apart, and the writer needs the difference to give back the same bytes.
    auto noValue = std::dynamic_pointer_cast<const RKeyValueCell>(second.cells()[1]);
    EXPECT_FALSE(noValue->tags());
    EXPECT_EQ(noValue->value(), "");
    EXPECT_FALSE(noValue->iconIdentifier());
    auto emptyValue = std::dynamic_pointer_cast<const RKeyValueCell>(second.cells()[2]);
    ASSERT_TRUE(emptyValue->tags());
    EXPECT_TRUE(emptyValue->tags()->empty());
    EXPECT_EQ(emptyValue->value(), "");

    // Actions of every kind, read in place.
    std::vector<uint8_t> kinds;
    // Ten cells give nine entries, as the image cell has no action. The HTML cell's web address is
    // type 7, the documents action type 2, the map type 4 and the page action type 5; type 0
    // occurs twice.
    for (const auto& group : page->cellGroups())
        for (const auto& cell : group->cells())
            if (cell->action()) kinds.push_back(cell->action()->actionType());
    EXPECT_EQ(kinds, (std::vector<uint8_t>{7, 0, 1, 2, 3, 4, 5, 6, 0}));
    auto docs = std::dynamic_pointer_cast<const RDocumentsAction>(second.cells()[0]->action());
    ASSERT_EQ(docs->items().size(), 2u);
    EXPECT_EQ(docs->items()[0]->name(), "Data sheet");
    EXPECT_EQ(docs->items()[0]->size(), 123456u);
    // The name falls back to the id as text, while a missing size stays missing and does not
    // become 0.
    EXPECT_EQ(docs->items()[1]->name(), "32");  // no name: the id
    EXPECT_FALSE(docs->items()[1]->size());
    auto map = std::dynamic_pointer_cast<const RMapAction>(second.cells()[2]->action());
    EXPECT_DOUBLE_EQ(map->geoLocation()->location().latitude(), 47.37);
    EXPECT_DOUBLE_EQ(map->geoLocation()->viewPort().northeast().longitude(), 9.0);
    auto pageAction = std::dynamic_pointer_cast<const RPageAction>(second.cells()[3]->action());
    // The page inside the action is a full page record of its own, read in place; the second
    // documents, map and page cells after it would be misread if it took a byte too many or too
    // few.
    auto inner = std::dynamic_pointer_cast<const RTextPage>(pageAction->page());
    ASSERT_TRUE(inner);
    EXPECT_EQ(inner->text(), "Inside");

    // Missing names, empty values and nested pages must all be written as they were read for this
    // to hold.
    EXPECT_EQ(writtenPage(*page), bytes);
}

TEST_F(ContentRecordsTest, TextCellsConvertHTMLWhenTheShopAsks) {
    auto bytes = fixture("content_page_cells.bin");
    auto noteOf = [](const RPagePtr& page) {
        return std::dynamic_pointer_cast<const RTextCell>(
            std::dynamic_pointer_cast<const RCellPage>(page)->cellGroups()[0]->cells()[3]);
    };
    // An answer of false and no answer at all both leave the HTML alone; only true converts. The
    // page is read again after each change, so the test holds whether the switch is asked while
    // reading or in text().
    RTextCell::setUseAttributedTextSource([] { return std::optional<bool>(false); });
    EXPECT_EQ(noteOf(readPage(bytes))->text(), "<p>First</p><p>Second\u2028line</p>");
    RTextCell::setUseAttributedTextSource([] { return std::optional<bool>(); });
    EXPECT_EQ(noteOf(readPage(bytes))->text(), "<p>First</p><p>Second\u2028line</p>");
    RTextCell::setUseAttributedTextSource([] { return std::optional<bool>(true); });
    auto note = noteOf(readPage(bytes));
    // The end of one paragraph and the start of the next make an empty line, and U+2028 becomes a
    // single line feed. The title is not converted.
    EXPECT_EQ(note->text(), "First\n\nSecond\nline");
    EXPECT_EQ(note->title(), "Note");
}

// A text cell converted as HTML loses none of its words to a '<' that opens no markup: the text shows it, as an
// HTML reader does, while real markup still goes.
TEST_F(ContentRecordsTest, TextCellConversionKeepsALoneAngleBracket) {
    // A '<' followed by a space, a digit, '=' or the end of the text is shown as text. In
    // "<p>Tiefe <10 mm</p>" it must not swallow everything up to the next '>', or "10 mm" would be
    // lost. Where a comment is taken out, the spaces on both sides of it become one.
    struct Case {
        const char* text;
        const char* shown;
    } cases[] = {
        {"Rohre < 20 mm", "Rohre < 20 mm"},
        {"Schnitttiefe < 10 mm, Gewicht > 2 kg", "Schnitttiefe < 10 mm, Gewicht > 2 kg"},
        {"<p>Tiefe <10 mm</p><p>Teil 2</p>", "Tiefe <10 mm\n\nTeil 2"},
        {"a<=b & c <3", "a<=b & c <3"},
        {"ends with <", "ends with <"},
        {"<b>fett</b> <!-- note --> und <i>kursiv</i>", "fett und kursiv"},
    };
    for (const auto& c : cases) EXPECT_EQ(RTextCell::plainTextFromHTML(c.text), c.shown) << c.text;
}

TEST_F(ContentRecordsTest, HtmlAndTextPages) {
    // An information record is read through its page, so this covers the HTML page and the record
    // around it together.
    auto info = contentReadAll<RInformation>(fixture("content_information.bin"));
    auto html = std::dynamic_pointer_cast<const RHtmlPage>(info->page());
    ASSERT_TRUE(html);
    EXPECT_EQ(html->id(), "info-9");
    EXPECT_EQ(html->htmlString(),
              "<html><head><link href=\"htmlpage.css\" rel=\"stylesheet\" type=\"text/css\" /></head>"
              "<p>Tom &amp; Jerry &lt;3<br/>second</p></html>");
    EXPECT_EQ(written(*info), fixture("content_information.bin"));

    // Page type 3: no page, one byte consumed; inside a record it breaks the record.
    Bytes type3{3, 0, 0};
    // The factory takes the type byte only, which leaves two of the three bytes. RInformation
    // cannot do without its page, so the same bytes make it throw.
    ZDRInMemoryBuffer buffer{std::span<const uint8_t>(type3)};
    EXPECT_EQ(RPageFactory::createPageFromReader(buffer), nullptr);
    EXPECT_EQ(buffer.readAllBytes().size(), 2u);
    EXPECT_THROW(contentReadAll<RInformation>(type3), ZDRReaderException);
    // A cell page of no groups has an empty list.
    auto empty = std::dynamic_pointer_cast<const RCellPage>(readPage(Bytes{0, 0, 0, 0}));
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->cellGroups().empty());

    // Web content is loaded from an address of its own; only the two style sheets are answered from the bundle.
    EXPECT_EQ(contentStyleSheetForURL(std::string(kContentBaseURL) + "htmlpage.css"), "htmlpage.css");
    EXPECT_EQ(contentStyleSheetForURL(std::string(kContentBaseURL) + "htmlcell.css"), "htmlcell.css");
    // The right base address is not enough: the rest must be one of the two names, so a path that
    // climbs out of the folder gets nothing.
    EXPECT_FALSE(contentStyleSheetForURL(std::string(kContentBaseURL) + "../Info.plist"));
    EXPECT_FALSE(contentStyleSheetForURL("file:///htmlpage.css"));
    // With position 0, rfind looks only at the start of the text, so npos means that the base
    // address is no file address.
    EXPECT_EQ(std::string(kContentBaseURL).rfind("file:", 0), std::string::npos);
}

// ---- Supplier, documents, teasers, configurator and the rest

TEST_F(ContentRecordsTest, SuppliersAndDocumentsFromFixtures) {
    auto supplier = contentReadAll<RSupplier>(fixture("content_supplier.bin"));
    EXPECT_EQ(supplier->name(), "Ferrum Tools");
    ASSERT_TRUE(std::dynamic_pointer_cast<const RTextPage>(supplier->page()));
    EXPECT_EQ(supplier->departmenIds(), (std::vector<uint32_t>{4, 5}));
    EXPECT_EQ(written(*supplier), fixture("content_supplier.bin"));
    // Without a page the supplier still has its departments, so the reader must go on at the right
    // byte after the flag for the missing page.
    auto bare = contentReadAll<RSupplier>(fixture("content_supplier_nopage.bin"));
    EXPECT_FALSE(bare->page());
    EXPECT_EQ(bare->departmenIds(), std::vector<uint32_t>{9});
    EXPECT_EQ(written(*bare), fixture("content_supplier_nopage.bin"));

    auto info = contentReadAll<RDocumentInfo>(fixture("content_document_info.bin"));
    EXPECT_EQ(info->name(), "Data sheet");
    EXPECT_EQ(info->size(), 123456u);
    EXPECT_EQ(info->articleIds(), (std::vector<uint32_t>{17, 18, 4000017}));
    // The id comes from the key a record is stored under and is not part of its bytes: after it is
    // set to 31, the written form is still the fixture's.
    info->setStoredKey(ZDRIdent32::make(31));
    EXPECT_EQ(info->identifier(), 31u);
    EXPECT_EQ(written(*info), fixture("content_document_info.bin"));
    // The id 5 does not appear in the bytes either, as the next check shows.
    RDocumentInfo fresh(5, std::nullopt);
    EXPECT_EQ(written(fresh), fixture("content_document_info_empty.bin"));  // two NO bytes, then the count

    Bytes pdf{'%', 'P', 'D', 'F'};
    // A document has no header or length field, so its bytes are the record: four bytes give
    // length 4, and no bytes give a valid document of length 0.
    EXPECT_EQ(contentReadAll<RDocument>(pdf)->length(), 4u);
    EXPECT_EQ(written(*contentReadAll<RDocument>(pdf)), pdf);
    EXPECT_EQ(contentReadAll<RDocument>(Bytes{})->length(), 0u);
    // Unlike a document, this record starts with a four-byte length, here 3. Its MIME type follows
    // from the ending of the name passed in, since the content "abc" is no PDF.
    Bytes external{3, 0, 0, 0, 'a', 'b', 'c'};
    auto resource = contentReadAll<RExternalResource>(external);
    EXPECT_EQ(resource->mimeTypeWithIdentifier("manual.pdf"), "application/pdf");
    EXPECT_EQ(written(*resource), external);

    auto tiles = contentReadAll<RTiledImageProperties>(fixture("content_tiled_image_properties.bin"));
    EXPECT_EQ(tiles->width(), 2048u);
    EXPECT_EQ(tiles->height(), 1536u);
    EXPECT_EQ(tiles->tileSize(), 256u);
    EXPECT_EQ(written(*tiles), fixture("content_tiled_image_properties.bin"));
    // An image server's answer is the document itself; it is kept in the stored form.
    std::string document = "<IMAGE_PROPERTIES WIDTH=\"5000\" HEIGHT=\"3000\" TILESIZE=\"256\" />";
    auto served = contentReadAll<RTiledImageProperties>(Bytes(document.begin(), document.end()));
    EXPECT_EQ(served->width(), 5000u);
    EXPECT_EQ(served->tileSize(), 256u);
    // The stored form puts a four-byte length before the XML, hence the 4. The reader accepts both
    // forms, and the writer gives the stored one.
    EXPECT_EQ(written(*served).size(), 4 + document.size());
    struct PropertiesCase {
        const char* xml;
        uint32_t width, height, tileSize;
    };
    // Each complete element replaces all three values, so after <B WIDTH='1'/> the height and tile
    // size of A are gone and read 0. An element broken off before its end replaces nothing, which
    // leaves 10, 20 and 0. A number is read up to its first other character, so "12px" is 12. None
    // of these inputs throws.
    for (const auto& c : std::vector<PropertiesCase>{
             {"<A WIDTH='10' HEIGHT='20' TILESIZE='30'/><B WIDTH='1'/>", 1, 0, 0},  // the last element wins
             {"<A WIDTH='10' HEIGHT='20'/><B WIDTH='1' HEI", 10, 20, 0},            // broken off: what was read
             {"not xml at all", 0, 0, 0},
             {"<A WIDTH=\"12px\"/>", 12, 0, 0},
         }) {
        RTiledImageProperties p(ZDRData::copyOf(std::string_view(c.xml)));
        EXPECT_EQ(p.width(), c.width) << c.xml;
        EXPECT_EQ(p.height(), c.height) << c.xml;
        EXPECT_EQ(p.tileSize(), c.tileSize) << c.xml;
    }

    auto parts = contentReadAll<RPartList>(fixture("content_part_list.bin"));
    EXPECT_EQ(parts->name(), "Spare parts");
    // The list is searched by ident object, not by plain number.
    EXPECT_TRUE(parts->partListContainsIdent(*ZDRIdent32::make(18)));
    EXPECT_FALSE(parts->partListContainsIdent(*ZDRIdent32::make(19)));
    EXPECT_EQ(written(*parts), fixture("content_part_list.bin"));
}

// The count of articles has to fit in one byte, which sets the limit of 255. A refusal has two
// meanings: false without an error says that the id is already there, false with an error says
// that the list is full.
TEST_F(ContentRecordsTest, DocumentInfoHoldsAtMost255Articles) {
    RDocumentInfo info(7, "Manual");
    platform::ErrorPtr error;
    EXPECT_TRUE(info.addArticleId(1, &error));
    EXPECT_FALSE(info.addArticleId(1, &error));  // already there: no, and no error
    EXPECT_FALSE(error);
    for (uint32_t id = 2; id <= 255; ++id) ASSERT_TRUE(info.addArticleId(id));
    EXPECT_FALSE(info.addArticleId(256, &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain(), RDocumentInfo::kErrorDomain);
    EXPECT_EQ(error->code(), RDocumentInfo::kErrorTooManyArticles);
    EXPECT_EQ(info.articleIds().size(), 255u);
    EXPECT_FALSE(info.addArticleId(5));  // present: no error asked, none needed
    // Full, it still stores and reads back exactly.
    auto back = contentReadAll<RDocumentInfo>(written(info));
    // 255 is the largest count the byte can hold, so this checks the boundary itself.
    EXPECT_EQ(back->articleIds(), info.articleIds());
    // Removing makes room again.
    info.removeArticleId(3);
    EXPECT_TRUE(info.addArticleId(256));
    // A name a 1-byte length cannot hold is refused, not cut.
    RDocumentInfo longName(8, std::string(256, 'n'));
    testsupport::VectorWriter w;
    // The constructor takes the long name without complaint; the refusal comes only when the
    // record is written.
    EXPECT_THROW(longName.writeToWriter(w), ZDRWriterException);
}

TEST_F(ContentRecordsTest, TeasersFromFixture) {
    auto bytes = fixture("content_teasers.bin");
    // The bytes hold the teasers one after another without a count, so the caller must supply it.
    auto teasers = RTeaserFactory::teasersFromData(4, ZDRData::copyOf(bytes.data(), uint32_t(bytes.size())));
    ASSERT_EQ(teasers.size(), 4u);
    auto article = std::dynamic_pointer_cast<const RArticleTeaser>(teasers[0]);
    ASSERT_TRUE(article);
    EXPECT_EQ(article->name(), "Drill week");
    EXPECT_EQ(article->imageId(), 801u);
    EXPECT_EQ(article->articleId(), 17u);
    EXPECT_EQ(std::dynamic_pointer_cast<const RDepartmentTeaser>(teasers[1])->departmentId(), 148u);
    EXPECT_EQ(teasers[2]->teaserType(), RTeaser::kPlainTeaser);
    EXPECT_FALSE(std::dynamic_pointer_cast<const RArticleTeaser>(teasers[2]));
    EXPECT_EQ(std::dynamic_pointer_cast<const RURLTeaser>(teasers[3])->url(), "https://blog.example.com/");
    testsupport::VectorWriter w;
    for (const auto& t : teasers) RTeaserFactory::writeTeaser(w, *t);
    EXPECT_EQ(w.data, bytes);
    // An unknown type breaks the list; fewer bytes than the count says too.
    EXPECT_THROW(RTeaserFactory::teasersFromData(1, ZDRData::copyOf("\x07")), ZDRReaderException);
    // The bytes hold four teasers, so the reader runs out of data at the fifth.
    EXPECT_THROW(RTeaserFactory::teasersFromData(5, ZDRData::copyOf(bytes.data(), uint32_t(bytes.size()))),
                 ZDRReaderException);
    // Teasers made without data have fixed default targets.
    EXPECT_EQ(RArticleTeaser().articleId(), 2u);
    EXPECT_EQ(RDepartmentTeaser().departmentId(), 148u);
}

TEST_F(ContentRecordsTest, TeaserIdentsAreUniqueAcrossThreads) {
    // Each thread fills only its own list, and the outer vector has its full size before the first
    // thread starts, so no lock is needed. The lists are read after all threads are joined.
    constexpr int kThreads = 8, kEach = 1000;
    std::vector<std::vector<uint32_t>> drawn(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&drawn, t] {
            for (int i = 0; i < kEach; ++i) drawn[size_t(t)].push_back(RTeaserFactory::identForTeaser()->id32());
        });
    for (auto& t : threads) t.join();
    std::set<uint32_t> all;
    for (const auto& d : drawn) all.insert(d.begin(), d.end());
    EXPECT_EQ(all.size(), size_t(kThreads * kEach));
    // Only a lower bound, since other code in the same process may have drawn idents before this
    // test.
    EXPECT_GE(*all.begin(), 100000u);
    // 8000 different numbers whose largest and smallest lie 7999 apart must be consecutive.
    EXPECT_EQ(*all.rbegin() - *all.begin(), uint32_t(kThreads * kEach - 1));  // no gaps, no repeats
    uint32_t next = RTeaserFactory::identForTeaser()->id32();
    EXPECT_EQ(RTeaserFactory::identForTeaser()->id32(), next + 1);
}

TEST_F(ContentRecordsTest, ConfiguratorRecordsFromFixtures) {
    // Definitions hold positions, and positions hold either articles of their own or the ids of
    // article groups: the blade has two articles and no groups, the second position refers to
    // groups by id.
    auto bytes = fixture("content_configuration_profile.bin");
    auto profile = contentReadAll<RConfigurationProfile>(bytes);
    EXPECT_EQ(profile->name(), "Workshop");
    ASSERT_EQ(profile->configurationDefinitions().size(), 1u);
    const auto& saw = *profile->configurationDefinitions()[0];
    EXPECT_EQ(saw.identifier()->id32(), 10u);
    EXPECT_FALSE(saw.parentId());
    ASSERT_EQ(saw.configurationPositions().size(), 2u);
    const auto& blade = *saw.configurationPositions()[0];
    EXPECT_EQ(blade.maxOccurs(), 2u);
    EXPECT_EQ(blade.defaultConfigurationArticleId()->id32(), 41u);
    EXPECT_TRUE(blade.configurationArticleGroupsIds().empty());
    ASSERT_EQ(blade.configurationArticles().size(), 2u);
    EXPECT_EQ(blade.configurationArticles()[0]->description(), "Steel blade");
    EXPECT_FALSE(blade.configurationArticles()[1]->name());
    EXPECT_EQ(saw.configurationPositions()[1]->configurationArticleGroupsIds()[1]->id32(), 301u);
    ASSERT_EQ(profile->configurationGroups().size(), 1u);
    const auto& outer = *profile->configurationGroups()[0];
    ASSERT_EQ(outer.configurationGroups().size(), 1u);
    const auto& inner = *outer.configurationGroups()[0];
    EXPECT_EQ(inner.name(), "Inner");
    // The link to the parent is by id: 10 is the saw defined at the top of the profile, while the
    // saw itself has no parent.
    EXPECT_EQ(inner.configuratioDefinitions()[0]->parentId()->id32(), 10u);
    EXPECT_EQ(written(*profile), bytes);

    auto groupBytes = fixture("content_configuration_article_group.bin");
    auto group = contentReadAll<RConfigurationArticleGroup>(groupBytes);
    EXPECT_EQ(group->configurationArticleGroupsIds(), (std::vector<uint32_t>{300, 301}));
    EXPECT_FALSE(group->configurationArticleGroupFields());
    EXPECT_EQ(written(*group), groupBytes);
    // Fields said to be there without the customer's class: the rest cannot be read.
    groupBytes.back() = 1;
    groupBytes.push_back(0xAB);
    EXPECT_THROW(contentReadAll<RConfigurationArticleGroup>(groupBytes), ZDRReaderException);
    // A plain article is seven bytes: the id and three NO flags.
    Bytes seven{41, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(written(*contentReadAll<RConfigurationArticle>(seven)), seven);
}

// ---- Damage

// Every damaged record is refused with the reader's exception: cut at each byte, unknown types inside,
// counts and nesting beyond the bounds.
TEST_F(ContentRecordsTest, DamagedRecordsFailCleanly) {
    using Read = std::function<void(const Bytes&)>;
    // Uses RPageFactory::readPage, not the helper readPage above, whose factory call answers an
    // unknown page type with null.
    auto page = [](const Bytes& b) { readWith(b, [](ZDRReader& r) { return RPageFactory::readPage(r); }); };
    // RDocument cannot stand in this list, because each shorter piece of a document is itself a
    // valid document.
    std::vector<std::pair<const char*, Read>> families{
        {"content_tags_nested.bin", [](const Bytes& b) { readTag(b); }},
        {"content_page_cells.bin", page},
        {"content_information.bin", [](const Bytes& b) { contentReadAll<RInformation>(b); }},
        {"content_supplier.bin", [](const Bytes& b) { contentReadAll<RSupplier>(b); }},
        {"content_supplier_nopage.bin", [](const Bytes& b) { contentReadAll<RSupplier>(b); }},
        {"content_document_info.bin", [](const Bytes& b) { contentReadAll<RDocumentInfo>(b); }},
        {"content_configuration_profile.bin", [](const Bytes& b) { contentReadAll<RConfigurationProfile>(b); }},
        {"content_configuration_article_group.bin", [](const Bytes& b) { contentReadAll<RConfigurationArticleGroup>(b); }},
        {"content_tiled_image_properties.bin", [](const Bytes& b) { contentReadAll<RTiledImageProperties>(b); }},
        {"content_part_list.bin", [](const Bytes& b) { contentReadAll<RPartList>(b); }},
        {"content_teasers.bin", [](const Bytes& b) { RTeaserFactory::teasersFromData(4, ZDRData::copyOf(b.data(), uint32_t(b.size()))); }},
    };
    for (const auto& [name, read] : families) {
        auto bytes = fixture(name);
        // Runs from no bytes at all to one byte short of the whole. A record type with an optional
        // part at its end would fail here, since a cut just before that part would still read.
        for (size_t cut = 0; cut < bytes.size(); ++cut)
            EXPECT_THROW(read({bytes.begin(), bytes.begin() + long(cut)}), ZDRReaderException) << name << " cut at " << cut;
    }

    struct Broken {
        const char* name;
        Bytes bytes;
    };
    Bytes deepTags, deepPages;
    // Each round opens a paragraph that promises one child, so a reader without a bound would call
    // itself 100000 levels deep. It has to throw before the stack runs out.
    for (int i = 0; i < 100000; ++i) deepTags.insert(deepTags.end(), {RTag::kP, 1, 0, 0, 0});
    // A page action's text cell holding a page action ... without end.
    for (int i = 0; i < 20000; ++i) deepPages.insert(deepPages.end(), {0, 0, 0, 1, 0, 0, 1, 3, 0, 1, 5});
    // A profile of no definitions and one group, holding one group ... without end.
    Bytes deepGroups{0, 0, 0, 0, 0, 1, 0, 0, 0};
    for (int i = 0; i < 100000; ++i) deepGroups.insert(deepGroups.end(), {1, 0, 0, 0, 0, 1, 0, 0, 0});
    // 1000 paragraphs of 200 line breaks: far more elements than one record may build.
    Bytes manyBreaks{RTag::kBody};
    // All the data is there, 201001 tags in 205005 bytes and only three levels deep, so neither a
    // cut nor the bound on depth can refuse it. Only the budget of elements can.
    contentLe32(manyBreaks, 1000);
    for (int p = 0; p < 1000; ++p) {
        manyBreaks.push_back(RTag::kP);
        contentLe32(manyBreaks, 200);
        manyBreaks.insert(manyBreaks.end(), 200, RTag::kBr);
    }
    Bytes hugeCount{RTag::kBody};
    // Five bytes that promise 4294967295 children. The count must not be trusted for reserving
    // memory before the children are read.
    contentLe32(hugeCount, 0xFFFFFFFF);
    std::vector<Broken> broken{
        {"tags nested without end", deepTags},
        {"pages nested without end", deepPages},
        {"unknown cell type", Bytes{0, 0, 0, 1, 0, 0, 1, 9}},
        {"unknown action type", Bytes{0, 0, 0, 1, 0, 0, 1, 3, 0, 1, 8}},
        {"unknown value type", Bytes{0, 0, 0, 1, 0, 0, 1, 3, 0, 0, 1, 2, 1}},
        {"unknown tag in a key-value cell", Bytes{0, 0, 0, 1, 0, 0, 1, 2, 0, 0, 0, 0, 1, 1, 12}},
    };
    // The unknown types sit inside cells, where a null in place of the missing part is not
    // accepted.
    for (const auto& b : broken) EXPECT_THROW(page(b.bytes), ZDRReaderException) << b.name;
    EXPECT_THROW(readTag(hugeCount), ZDRReaderException);
    EXPECT_THROW(readTag(manyBreaks), ZDRReaderException);
    EXPECT_THROW(contentReadAll<RConfigurationProfile>(deepGroups), ZDRReaderException);

    // Within the bounds, nesting reads.
    Bytes nested = pcdata("x");
    for (int i = 0; i < 20; ++i) nested = container(RTag::kStrong, {nested});
    // The markup of a level takes 17 characters, so 20 levels and the "x" make 341.
    EXPECT_EQ(readTag(nested)->toString().size(), 20 * std::string("<strong></strong>").size() + 1);
    // After a refused record the next one starts with a fresh depth and budget.
    EXPECT_THROW(readTag(deepTags), ZDRReaderException);
    // The exception leaves the reader from deep inside nested calls, so the depth must be restored
    // on that way out too; otherwise this record of 21 levels would be refused.
    EXPECT_TRUE(readTag(nested));
}

}  // namespace

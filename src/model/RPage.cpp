/*
 * Decodes typed content from a reader into pages, cell groups and cells, and encodes such trees
 * again in the same field order. A factory takes the type byte and picks the class; its base
 * constructor then reads the common head before the derived part reads the body, and writing
 * follows the same path through writeToWriter and the virtual writeBody. Cell pages descend
 * through groups to cells, each level opening a nesting scope. The one piece of shared state is
 * the text conversion switch behind a mutex, which should be installed before text cells are
 * decoded, since they consult it only while being read.
 */
#include "model/RPage.h"
#include "platform/Mutex.h"
#include "foundation/ZDRReader.h"
#include "foundation/ZDRWriter.h"
#include "model/ContentReading.h"
#include "model/RAction.h"
#include "model/RArticle.h"
#include "platform/ui/UIWebView.h"

namespace {

constexpr std::string_view kPageStyleSheet = "htmlpage.css";
constexpr std::string_view kCellStyleSheet = "htmlcell.css";

// The href is relative, so it resolves against the base address the document is loaded with.
// Without a tag the result is still a document, with a head and nothing after it.
std::string document(std::string_view styleSheet, const RTagPtr& tag) {
    return "<html><head><link href=\"" + std::string(styleSheet) + "\" rel=\"stylesheet\" type=\"text/css\" /></head>" +
           (tag ? tag->toString() : std::string()) + "</html>";
}

std::string orNull(const std::optional<std::string>& value) { return value ? *value : std::string("(null)"); }

// A function-local static is built on first use, by one thread only, so the lock exists however
// early a caller asks for it.
platform::Mutex& textSourceMutex() {
    static platform::Mutex m;
    return m;
}
std::function<std::optional<bool>()>& textSource() {
    static std::function<std::optional<bool>()> source;
    return source;
}

// A '<' that opens no markup (not followed by a letter, '/', '!' or '?': "bis < 10 mm", "<3") is text to an
// HTML reader, which shows it. Written as "&lt;" it stays text here too, instead of being taken for the start of
// a tag that swallows what follows it up to the next '>' (or to the end of the text).
std::string textCellLoneAnglesEscaped(const std::string& html) {
    std::string out;
    out.reserve(html.size());
    for (size_t i = 0; i < html.size(); ++i) {
        // A '<' in the last position gets '\0' as its successor and so counts as text.
        char next = i + 1 < html.size() ? html[i + 1] : '\0';
        bool letter = (next >= 'a' && next <= 'z') || (next >= 'A' && next <= 'Z');
        bool opensMarkup = letter || next == '/' || next == '!' || next == '?';
        // Only the '<' itself is replaced, and each is judged by its direct successor: "<<b>"
        // becomes "&lt;<b>", leaving the real tag intact.
        if (html[i] == '<' && !opensMarkup) out += "&lt;";
        else out += html[i];
    }
    return out;
}

bool convertTextCells() {
    std::function<std::optional<bool>()> source;
    {
        platform::MutexLock lock(textSourceMutex());
        // Copied under the lock and called after its release, so a slow source does not hold up
        // other threads and one that calls setUseAttributedTextSource does not deadlock.
        source = textSource();
    }
    // No source installed and a source that answers none both mean no conversion.
    return source && source().value_or(false);
}

void readOptionalTagList(ZDRReader& reader, std::optional<std::vector<RTagPtr>>& tags) {
    if (!reader.readBOOL()) return;
    // Created before the count is read, so a flag of YES with a count of 0 yields an empty list,
    // which stays distinct from no list at all.
    tags.emplace();
    uint8_t n = reader.readByte();
    for (uint8_t i = 0; i < n; ++i) tags->push_back(RTagFactory::readTag(reader));
}

}  // namespace

std::optional<std::string> contentStyleSheetForURL(const std::string& url) {
    std::string_view base(kContentBaseURL);
    // The base address alone names no sheet and is turned away here, along with anything that does
    // not start with it.
    if (url.size() <= base.size() || url.compare(0, base.size(), base) != 0) return std::nullopt;
    std::string_view rest = std::string_view(url).substr(base.size());
    if (rest == kPageStyleSheet || rest == kCellStyleSheet) return std::string(rest);
    return std::nullopt;
}

std::optional<std::string> readOptionalText1(ZDRReader& reader) {
    // Text that is not valid UTF-8 stays absent.
    if (!reader.readBOOL()) return std::nullopt;
    return reader.copy1BString();
}

void writeOptionalText1(ZDRWriter& writer, const std::optional<std::string>& text) {
    // The flag just written decides whether the text follows, so an absent text takes up the flag
    // alone, while an empty one also writes its length.
    if (writer.writeBOOL(text.has_value())) writeText1(writer, *text);
}

// ---- Pages

RPage::RPage(ZDRReader& reader) {
    id_ = readOptionalText1(reader);
    title_ = readOptionalText1(reader);
}

std::string RPage::description() const { return className() + " id=" + orNull(id_) + " title=" + orNull(title_); }

// The head order must stay that of the reading constructor, because no field carries a name or tag
// to find it by.
void RPage::writeToWriter(ZDRWriter& writer) const {
    writeOptionalText1(writer, id_);
    writeOptionalText1(writer, title_);
    writeBody(writer);
}

// The base is initialised before the member, which is what makes the head get read ahead of the
// groups.
RCellPage::RCellPage(ZDRReader& reader) : RPage(reader), cellGroups_(readCellGroups(reader)) {}

RCellPage::RCellPage(std::optional<std::string> id, std::optional<std::string> title, std::vector<RCellGroupPtr> groups)
    : RPage(std::move(id), std::move(title)), cellGroups_(std::move(groups)) {}

std::string RCellPage::description() const {
    std::string out = RPage::description() + " cellGroups=(";
    for (const auto& group : cellGroups_) out += " " + group->description();
    return out + " )";
}

void RCellPage::writeBody(ZDRWriter& writer) const { writeCellGroups(writer, cellGroups_); }

RHtmlPage::RHtmlPage(ZDRReader& reader) : RPage(reader), tag_(RTagFactory::readTag(reader)) {}

RHtmlPage::RHtmlPage(std::optional<std::string> id, std::optional<std::string> title, RTagPtr tag)
    : RPage(std::move(id), std::move(title)), tag_(std::move(tag)) {}

std::string RHtmlPage::htmlString() const { return document(kPageStyleSheet, tag_); }

std::string RHtmlPage::description() const { return RPage::description() + " " + (tag_ ? tag_->toString() : ""); }

void RHtmlPage::writeBody(ZDRWriter& writer) const {
    // A tag has no presence flag in the layout, so its absence cannot be expressed. The head has
    // been written by the time this throws, leaving the writer with an incomplete page.
    if (!tag_) throw ZDRWriterException("An HTML page without its tag cannot be written.");
    RTagFactory::writeTag(writer, *tag_);
}

// An absent string is kept as an empty one, and the two cannot be told apart afterwards.
RTextPage::RTextPage(ZDRReader& reader) : RPage(reader), text_(reader.copyString().value_or(std::string())) {}

RTextPage::RTextPage(std::optional<std::string> id, std::optional<std::string> title, std::string text)
    : RPage(std::move(id), std::move(title)), text_(std::move(text)) {}

std::string RTextPage::description() const { return RPage::description() + " text=" + text_; }

void RTextPage::writeBody(ZDRWriter& writer) const { writer.writeNSString(text_); }

// ---- Cell groups

RCellGroup::RCellGroup(ZDRReader& reader) {
    id_ = readOptionalText1(reader);
    name_ = readOptionalText1(reader);
    uint8_t n = reader.readByte();
    for (uint8_t i = 0; i < n; ++i) cells_.push_back(RCellFactory::readCell(reader));
}

RCellGroup::RCellGroup(std::optional<std::string> id, std::optional<std::string> name, std::vector<RCellPtr> cells)
    : id_(std::move(id)), name_(std::move(name)), cells_(std::move(cells)) {}

std::string RCellGroup::description() const {
    std::string out = className() + " id=" + orNull(id_) + " name=" + orNull(name_) + " cells=(";
    for (const auto& cell : cells_) out += " " + cell->description();
    return out + " )";
}

void RCellGroup::writeToWriter(ZDRWriter& writer) const {
    writeOptionalText1(writer, id_);
    writeOptionalText1(writer, name_);
    writeCount8(writer, cells_.size());
    for (const auto& cell : cells_) RCellFactory::writeCell(writer, *cell);
}

std::vector<RCellGroupPtr> readCellGroups(ZDRReader& reader) {
    std::vector<RCellGroupPtr> groups;
    uint8_t n = reader.readByte();
    for (uint8_t i = 0; i < n; ++i) {
        // Opened anew for each group and closed at the end of the turn, so siblings do not add up
        // and only depth counts: a cell in a cell page read by readPage sits three scopes deep,
        // for page, group and cell.
        ContentNestingScope scope;
        groups.push_back(std::make_shared<RCellGroup>(reader));
    }
    return groups;
}

void writeCellGroups(ZDRWriter& writer, const std::vector<RCellGroupPtr>& groups) {
    writeCount8(writer, groups.size());
    for (const auto& group : groups) group->writeToWriter(writer);
}

// ---- Cells

RCell::RCell(ZDRReader& reader) {
    id_ = readOptionalText1(reader);
    // Action and visibility each follow their own flag; with NO nothing further is read for them
    // and the member stays empty.
    if (reader.readBOOL()) action_ = RActionFactory::readAction(reader);
    if (reader.readBOOL()) visible_.emplace(reader);
}

// The default warehouse is looked up on each call, so the answer can change while the cell itself
// does not.
bool RCell::isVisible() const {
    if (!visible_) return false;
    return visible_->value(RecordContext::warehouseChoice().defaultWarehouseId);
}

// Per-warehouse visibility is only named, not resolved, so the text does not depend on the current
// warehouse.
std::string RCell::description() const {
    return className() + " id=" + orNull(id_) + " action=" + (action_ ? action_->description() : "(null)") +
           " visible=" + (visible_ ? (visible_->isPerWarehouse() ? "per warehouse" : (visible_->defaultValue() ? "YES" : "NO")) : "(null)");
}

void RCell::writeToWriter(ZDRWriter& writer) const {
    writeOptionalText1(writer, id_);
    if (writer.writeBOOL(action_ != nullptr)) RActionFactory::writeAction(writer, *action_);
    if (writer.writeBOOL(visible_.has_value())) visible_->writeToWriter(writer);
    writeBody(writer);
}

RHtmlCell::RHtmlCell(ZDRReader& reader) : RCell(reader), tag_(RTagFactory::readTag(reader)) {}

std::string RHtmlCell::toString() const { return document(kCellStyleSheet, tag_); }

std::string RHtmlCell::description() const { return RCell::description() + " " + (tag_ ? tag_->toString() : ""); }

void RHtmlCell::writeBody(ZDRWriter& writer) const {
    if (!tag_) throw ZDRWriterException("An HTML cell without its tag cannot be written.");
    RTagFactory::writeTag(writer, *tag_);
}

RImageCell::RImageCell(ZDRReader& reader) : RCell(reader), imageId_(reader.readUInt()) {}

std::string RImageCell::description() const { return RCell::description() + " imageId=" + std::to_string(imageId_); }

void RImageCell::writeBody(ZDRWriter& writer) const { writer.writeUInt(imageId_); }

// Key, tags and icon are read in the body rather than in the initialiser list, so the statement
// order here is the layout order that writeBody repeats.
RKeyValueCell::RKeyValueCell(ZDRReader& reader) : RCell(reader) {
    key_ = readText1(reader);
    readOptionalTagList(reader, tags_);
    iconIdentifier_ = readOptionalUInt(reader);
}

// A missing value and a value of no tags both come out as ""; use tags() to tell them apart.
std::string RKeyValueCell::value() const { return tags_ ? tagsToString(*tags_) : std::string(); }

std::string RKeyValueCell::description() const {
    return RCell::description() + " key=" + key_ + " iconIdentifier=" +
           (iconIdentifier_ ? std::to_string(*iconIdentifier_) : "(null)") + " value=" + value();
}

void RKeyValueCell::writeBody(ZDRWriter& writer) const {
    writeText1(writer, key_);
    // An empty list is written as YES and a count of 0, which reads back as an empty list rather
    // than as none.
    if (writer.writeBOOL(tags_.has_value())) {
        writeCount8(writer, tags_->size());
        for (const auto& tag : *tags_) RTagFactory::writeTag(writer, *tag);
    }
    writeOptionalUInt(writer, iconIdentifier_);
}

RTextCell::RTextCell(ZDRReader& reader) : RCell(reader) {
    title_ = readOptionalText1(reader);
    text_ = reader.copyString().value_or(std::string());
    // Converted once, at reading: a later change of the switch leaves this cell alone, and
    // writeBody writes the plain text, not the markup that was read. A missing title stays
    // missing.
    if (convertTextCells()) {
        if (title_) title_ = plainTextFromHTML(*title_);
        text_ = plainTextFromHTML(text_);
    }
}

// Replaces the previous source; an empty function turns the conversion off for cells read from
// then on.
void RTextCell::setUseAttributedTextSource(std::function<std::optional<bool>()> source) {
    platform::MutexLock lock(textSourceMutex());
    textSource() = std::move(source);
}

std::string RTextCell::plainTextFromHTML(const std::string& html) {
    std::string text = platform::UIWebView::parseHTML(textCellLoneAnglesEscaped(html)).text;
    static constexpr std::string_view kLineSeparator = "\xE2\x80\xA8";
    // Each turn swaps the separator's three UTF-8 bytes for one newline, so "a", U+2028, "b"
    // shrinks from 5 bytes to 3. The search restarts at the front and ends because a newline never
    // forms a new separator.
    for (size_t at; (at = text.find(kLineSeparator)) != std::string::npos;) text.replace(at, kLineSeparator.size(), "\n");
    return text;
}

std::string RTextCell::description() const { return RCell::description() + " title=" + orNull(title_) + " text=" + text_; }

void RTextCell::writeBody(ZDRWriter& writer) const {
    writeOptionalText1(writer, title_);
    writer.writeNSString(text_);
}

// ---- Factories

namespace {
// Expects the reader just past the type byte. An unknown type gives null without reading on, and
// the callers decide whether that is an error.
RPagePtr makePage(uint8_t type, ZDRReader& reader) {
    switch (type) {
        case RPage::kCellPage: return std::make_shared<RCellPage>(reader);
        case RPage::kHtmlPage: return std::make_shared<RHtmlPage>(reader);
        case RPage::kTextPage: return std::make_shared<RTextPage>(reader);
        default: return nullptr;
    }
}

RCellPtr makeCell(uint8_t type, ZDRReader& reader) {
    switch (type) {
        case RCell::kHtmlCell: return std::make_shared<RHtmlCell>(reader);
        case RCell::kImageCell: return std::make_shared<RImageCell>(reader);
        case RCell::kKeyValueCell: return std::make_shared<RKeyValueCell>(reader);
        case RCell::kTextCell: return std::make_shared<RTextCell>(reader);
        default: return nullptr;
    }
}
}  // namespace

// Null is an answer here, not a failure; the reader then stands behind the type byte, with the
// element's remaining bytes unread.
RPagePtr RPageFactory::createPageFromReader(ZDRReader& reader) {
    ContentNestingScope scope;
    return makePage(reader.readByte(), reader);
}

RPagePtr RPageFactory::readPage(ZDRReader& reader) {
    ContentNestingScope scope;
    // Kept in a variable because the error for an unknown type reports it.
    uint8_t type = reader.readByte();
    auto page = makePage(type, reader);
    if (!page) throwUnknownContentType("page", type);
    return page;
}

void RPageFactory::writePage(ZDRWriter& writer, const RPage& page) {
    // The type byte must come first: the readers choose the class from it before they touch the
    // head.
    writer.writeByte(page.pageType());
    page.writeToWriter(writer);
}

RCellPtr RCellFactory::createCellFromReader(ZDRReader& reader) {
    ContentNestingScope scope;
    return makeCell(reader.readByte(), reader);
}

// Used for the cells of a group, where a null entry would leave the following cells to be read
// from the wrong position; an unknown type therefore ends the read with an error.
RCellPtr RCellFactory::readCell(ZDRReader& reader) {
    ContentNestingScope scope;
    uint8_t type = reader.readByte();
    auto cell = makeCell(type, reader);
    if (!cell) throwUnknownContentType("cell", type);
    return cell;
}

// Takes the type from the cell's own class, so the byte and the body that writeBody produces
// agree.
void RCellFactory::writeCell(ZDRWriter& writer, const RCell& cell) {
    writer.writeByte(cell.cellType());
    cell.writeToWriter(writer);
}

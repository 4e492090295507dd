#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include "model/RTag.h"
#include "model/RecordContext.h"

class RAction;
class RCell;
class RCellGroup;
class RPage;
using RActionPtr = std::shared_ptr<const RAction>;
using RCellPtr = std::shared_ptr<const RCell>;
using RCellGroupPtr = std::shared_ptr<const RCellGroup>;
using RPagePtr = std::shared_ptr<const RPage>;

// Content pages: the shop's editorial pages (information, supplier and store pages, the page a cell opens, the
// cell groups below an article's header), synced inside other records as a tree of typed elements. A page is a
// cell page (groups of cells), an HTML page (one rich-text tree) or a text page; a cell is an HTML, image,
// key-value or text cell with an optional action and an optional per-warehouse visibility.
//
// Pages are built on the thread that decodes the enclosing record and never change afterwards. Nothing in the
// layout carries its own length: an element of unknown type leaves the rest unreadable, so the enclosing record
// is broken (the reader's exception), as is one that nests or counts beyond the bounds of ContentReading.h.
// writeToWriter writes the same layout back (the type byte through the factories).

// Where web content is loaded from. Synced HTML is shown with this base address rather than the application
// bundle's, so that a page's links and resources cannot reach the bundle's files; the web view answers only the
// two style sheets the templates link ("htmlpage.css", "htmlcell.css") from the bundle for it.
inline constexpr const char* kContentBaseURL = "shopclient-content://pages/";
// The style sheet a content document asks for at `url` ("htmlpage.css" or "htmlcell.css" under
// kContentBaseURL), or none for any other address.
std::optional<std::string> contentStyleSheetForURL(const std::string& url);

class RPage : public platform::Object, public ZDRSerializable {
public:
    enum Type : uint8_t { kCellPage = 0, kHtmlPage = 1, kTextPage = 2 };

    const std::optional<std::string>& id() const { return id_; }
    const std::optional<std::string>& title() const { return title_; }
    virtual uint8_t pageType() const = 0;
    virtual std::string description() const;
    // The common head, then the body; RPageFactory::writePage writes the type byte first.
    void writeToWriter(ZDRWriter& writer) const override;

protected:
    explicit RPage(ZDRReader& reader);
    RPage(std::optional<std::string> id, std::optional<std::string> title) : id_(std::move(id)), title_(std::move(title)) {}
    virtual void writeBody(ZDRWriter& writer) const = 0;

private:
    std::optional<std::string> id_;
    std::optional<std::string> title_;
};

class RCellPage final : public RPage {
public:
    explicit RCellPage(ZDRReader& reader);
    RCellPage(std::optional<std::string> id, std::optional<std::string> title, std::vector<RCellGroupPtr> groups);
    const std::vector<RCellGroupPtr>& cellGroups() const { return cellGroups_; }
    uint8_t pageType() const override { return kCellPage; }
    std::string description() const override;

private:
    void writeBody(ZDRWriter& writer) const override;
    std::vector<RCellGroupPtr> cellGroups_;
};

class RHtmlPage final : public RPage {
public:
    explicit RHtmlPage(ZDRReader& reader);
    RHtmlPage(std::optional<std::string> id, std::optional<std::string> title, RTagPtr tag);
    const RTagPtr& tag() const { return tag_; }
    uint8_t pageType() const override { return kHtmlPage; }
    // The page as a document that links "htmlpage.css"; load it with kContentBaseURL.
    std::string htmlString() const;
    std::string description() const override;

private:
    void writeBody(ZDRWriter& writer) const override;
    RTagPtr tag_;
};

class RTextPage final : public RPage {
public:
    explicit RTextPage(ZDRReader& reader);
    RTextPage(std::optional<std::string> id, std::optional<std::string> title, std::string text);
    const std::string& text() const { return text_; }
    uint8_t pageType() const override { return kTextPage; }
    std::string description() const override;

private:
    void writeBody(ZDRWriter& writer) const override;
    std::string text_;
};

// One titled group (a table section) of a cell page, and the element of an article detail's group list. At
// most 255 cells.
class RCellGroup final : public platform::Object, public ZDRSerializable {
public:
    explicit RCellGroup(ZDRReader& reader);
    RCellGroup(std::optional<std::string> id, std::optional<std::string> name, std::vector<RCellPtr> cells);
    const std::optional<std::string>& id() const { return id_; }
    const std::optional<std::string>& name() const { return name_; }
    const std::vector<RCellPtr>& cells() const { return cells_; }
    std::string description() const;
    void writeToWriter(ZDRWriter& writer) const override;

private:
    std::optional<std::string> id_;
    std::optional<std::string> name_;
    std::vector<RCellPtr> cells_;
};

// A u8 count of cell groups and the groups (a cell page's body, an article detail's list).
std::vector<RCellGroupPtr> readCellGroups(ZDRReader& reader);
void writeCellGroups(ZDRWriter& writer, const std::vector<RCellGroupPtr>& groups);

class RCell : public platform::Object, public ZDRSerializable {
public:
    enum Type : uint8_t { kHtmlCell = 0, kImageCell = 1, kKeyValueCell = 2, kTextCell = 3 };

    const std::optional<std::string>& id() const { return id_; }
    // What selecting the cell's row does; none when nothing.
    const RActionPtr& action() const { return action_; }
    const std::optional<RBooleanValue>& visible() const { return visible_; }
    // The visibility at the remote user's default warehouse; NO for a cell read without visibility.
    bool isVisible() const;
    virtual uint8_t cellType() const = 0;
    virtual std::string description() const;
    // The common head, then the body; RCellFactory::writeCell writes the type byte first.
    void writeToWriter(ZDRWriter& writer) const override;

    // The common head of a cell built in code.
    struct Head {
        std::optional<std::string> id;
        RActionPtr action;
        std::optional<RBooleanValue> visible;
    };

protected:
    explicit RCell(ZDRReader& reader);
    explicit RCell(Head head) : id_(std::move(head.id)), action_(std::move(head.action)), visible_(std::move(head.visible)) {}
    virtual void writeBody(ZDRWriter& writer) const = 0;

private:
    std::optional<std::string> id_;
    RActionPtr action_;
    std::optional<RBooleanValue> visible_;
};

class RHtmlCell final : public RCell {
public:
    explicit RHtmlCell(ZDRReader& reader);
    RHtmlCell(Head head, RTagPtr tag) : RCell(std::move(head)), tag_(std::move(tag)) {}
    const RTagPtr& tag() const { return tag_; }
    uint8_t cellType() const override { return kHtmlCell; }
    // The cell as a document that links "htmlcell.css"; load it with kContentBaseURL.
    std::string toString() const;
    std::string description() const override;

private:
    void writeBody(ZDRWriter& writer) const override;
    RTagPtr tag_;
};

class RImageCell final : public RCell {
public:
    explicit RImageCell(ZDRReader& reader);
    RImageCell(Head head, uint32_t imageId) : RCell(std::move(head)), imageId_(imageId) {}
    uint32_t imageId() const { return imageId_; }
    uint8_t cellType() const override { return kImageCell; }
    std::string description() const override;

private:
    void writeBody(ZDRWriter& writer) const override;
    uint32_t imageId_ = 0;
};

// A label and a rich-text value (at most 255 tags), with an optional icon.
class RKeyValueCell final : public RCell {
public:
    explicit RKeyValueCell(ZDRReader& reader);
    RKeyValueCell(Head head, std::string key, std::optional<std::vector<RTagPtr>> tags,
                  std::optional<uint32_t> iconIdentifier)
        : RCell(std::move(head)), key_(std::move(key)), tags_(std::move(tags)), iconIdentifier_(iconIdentifier) {}
    const std::string& key() const { return key_; }
    // None when the record has no value; an empty list when it has a value of no tags.
    const std::optional<std::vector<RTagPtr>>& tags() const { return tags_; }
    std::optional<uint32_t> iconIdentifier() const { return iconIdentifier_; }
    // The value tags' fragments in list order ("" without tags).
    std::string value() const;
    uint8_t cellType() const override { return kKeyValueCell; }
    std::string description() const override;

private:
    void writeBody(ZDRWriter& writer) const override;
    std::string key_;
    std::optional<std::vector<RTagPtr>> tags_;
    std::optional<uint32_t> iconIdentifier_;
};

// Plain text with an optional title. When the shop's configuration asks for it ("useAttributedStringInTextCell"
// in scope 0, through the hook below), title and text are read as HTML and replaced by their plain text, with
// line separators (U+2028) turned into newlines.
class RTextCell final : public RCell {
public:
    explicit RTextCell(ZDRReader& reader);
    RTextCell(Head head, std::optional<std::string> title, std::string text)
        : RCell(std::move(head)), title_(std::move(title)), text_(std::move(text)) {}
    const std::optional<std::string>& title() const { return title_; }
    const std::string& text() const { return text_; }
    uint8_t cellType() const override { return kTextCell; }
    std::string description() const override;

    // The shop's switch as the configuration answers it (none when the key is absent); the application
    // installs it at launch (shopUsesAttributedTextInTextCells over its services). Without a source the texts
    // stay as read. Called on the decoding thread.
    static void setUseAttributedTextSource(std::function<std::optional<bool>()> source);
    // HTML to its plain text, as the conversion does it.
    static std::string plainTextFromHTML(const std::string& html);

private:
    void writeBody(ZDRWriter& writer) const override;
    std::optional<std::string> title_;
    std::string text_;
};

class RPageFactory {
public:
    // Reads the type byte and the page of that type; none for a type outside 0 to 2 (only the type byte is
    // consumed). Raises the reader's exception at the end of the bytes or beyond the bounds.
    static RPagePtr createPageFromReader(ZDRReader& reader);
    // The same where a page must follow: an unknown type is a broken record.
    static RPagePtr readPage(ZDRReader& reader);
    static void writePage(ZDRWriter& writer, const RPage& page);
};

class RCellFactory {
public:
    // As RPageFactory, for the cell types 0 to 3.
    static RCellPtr createCellFromReader(ZDRReader& reader);
    static RCellPtr readCell(ZDRReader& reader);
    static void writeCell(ZDRWriter& writer, const RCell& cell);
};

// Optional texts of the content records: a BOOL, then a 1-byte-length text when YES.
std::optional<std::string> readOptionalText1(ZDRReader& reader);
void writeOptionalText1(ZDRWriter& writer, const std::optional<std::string>& text);

#include "config/ZDRShopConfig.h"
#include "config/ZDRElementCondition.h"
#include "platform/ui/UIFont.h"
#include <libxml/tree.h>
#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <cmath>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>
#include "config/ShopConfigurationBinding.h"
#include "config/ZDRApplicationConfig.h"
#include "foundation/ZDRFormat.h"
#include "platform/Bundle.h"
#include "platform/DeviceProfile.h"
#include "platform/Log.h"
#include "platform/Xml.h"
#include "platform/soap/SoapNamespaceRegistry.h"
#include "platform/Mutex.h"

namespace config {

using platform::ErrorPtr;
using platform::makeError;

Font Font::fromType(const std::string& type, double size) {
    if (type == "systemFont") return Font{Kind::System, {}, size};
    if (type == "boldSystemFont") return Font{Kind::BoldSystem, {}, size};
    if (type == "italicSystemFont") return Font{Kind::ItalicSystem, {}, size};
    return Font{Kind::Named, type, size};
}

namespace {

std::atomic<uint64_t>& configurationLoads() {
    static std::atomic<uint64_t> count{0};
    return count;
}

const char* const kScopeNames[kScopeCount] = {"shop", "account", "catalog", "checkout", "info", "search"};

platform::Mutex& hooksMutex() {
    static platform::Mutex m;
    return m;
}
ZDRShopConfig::CellConfigurationConverter& converterSlot() {
    static ZDRShopConfig::CellConfigurationConverter c;
    return c;
}
ZDRShopConfig::FontAvailability& fontAvailabilitySlot() {
    // By default a named font is one the UI layer's font system can make; tests may put another rule in.
    static ZDRShopConfig::FontAvailability f = [](const std::string& fontName) {
        return platform::UIFont::fontWithName(fontName, platform::UIFont::kSystemFontSize) != nullptr;
    };
    return f;
}

// ---- value texts of the entries ----

std::string_view skipLeadingSpace(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    return s;
}

// A whole integer: optional leading white space, an optional sign and decimal digits, nothing after. Any
// number of digits is taken (leading zeros included); a value beyond 64 bits saturates, so range checks
// refuse it.
std::optional<int64_t> wholeInteger(std::string_view text) {
    std::string_view s = skipLeadingSpace(text);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    if (s.empty()) return std::nullopt;
    constexpr int64_t kLimit = std::numeric_limits<int64_t>::max();
    int64_t value = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        int digit = c - '0';
        value = value > (kLimit - digit) / 10 ? kLimit : value * 10 + digit;
    }
    return negative ? -value : value;
}

// A number: a whole integer or a decimal literal with optional fraction and exponent, nothing after.
std::optional<double> decimalNumber(std::string_view text) {
    std::string_view s = skipLeadingSpace(text);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    size_t i = 0, digits = 0;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++digits;
    }
    if (digits == 0) return std::nullopt;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
        size_t expDigits = 0;
        while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) ++j, ++expDigits;
        if (expDigits == 0) return std::nullopt;
        i = j;
    }
    if (i != s.size()) return std::nullopt;
    double value = 0;
    // from_chars does not depend on the process locale's decimal separator.
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, std::chars_format::general);
    if (ec == std::errc::result_out_of_range) value = std::numeric_limits<double>::infinity();
    else if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return negative ? -value : value;
}

// Switches whose value has a meaning only within a range: a value outside it would turn into a wrong figure
// (a negative or endless price divisor makes every price negative or zero, a limit of no article or fewer
// turns basket lines into nothing or less, a sync that expired before it ran). Such an entry is skipped like
// any invalid one, so the switch keeps its value from a parent file or its unset behaviour. The same name in
// any scope is held to the same range. The same holds for the heights of list rows and the sizes screens lay
// out or ask pictures in: a row of no height or less leaves the whole list blank, a negative size a picture of
// nothing; a tablet article page's head of no height loses the article's name, picture and basket button, and
// side margins below none push its boxes past the screen's edges.
struct SwitchRange {
    const char* kind;
    const char* name;
    double least;
    const char* expected;
    bool leastExcluded = false;
};
constexpr const char* kPositive = "a number above 0";
constexpr SwitchRange kSwitchRanges[] = {
    {"float", "priceDivisor", 0, "a number of 0 or more"},
    {"integer", "maxNumberPerArticle", 1, "a whole number of 1 or more"},
    {"integer", "secondsUntilSyncExpires", 0, "a whole number of 0 or more"},
    {"float", "articleRowHeight", 0, kPositive, true},
    {"float", "departmentRowHeight", 0, kPositive, true},
    {"float", "positionRowHeight", 0, kPositive, true},
    {"float", "suggestionRowHeight", 0, kPositive, true},
    {"float", "defaultRowHeight", 0, kPositive, true},
    {"float", "containerViewWidth", 0, kPositive, true},
    {"float", "containerViewHeight", 0, kPositive, true},
    {"float", "iconArgWidth", 0, kPositive, true},
    {"float", "iconArgHeight", 0, kPositive, true},
    {"float", "imageArgWidth", 0, kPositive, true},
    {"float", "imageArgHeight", 0, kPositive, true},
    {"float", "gridIconArgWidth", 0, kPositive, true},
    {"float", "gridIconArgHeight", 0, kPositive, true},
    {"float", "menuIconSizeX", 0, kPositive, true},
    {"float", "menuIconSizeY", 0, kPositive, true},
    {"float", "fixedPopoverWidth", 0, kPositive, true},
    {"float", "fixedPopoverHeight", 0, kPositive, true},
    {"float", "articleDetailViewCellHeight", 0, kPositive, true},
    {"integer", "articleDetailBorderPortrait", 0, "a whole number of 0 or more"},
    {"integer", "articleDetailBorderLandscape", 0, "a whole number of 0 or more"},
};

// Counts named after what they count, whatever the prefix before it: the pictures a background chooses from
// ("appBackgroundImageNumber" and the like).
constexpr SwitchRange kCountRanges[] = {
    {"integer", "BackgroundImageNumber", 0, "a whole number of 0 or more"},
};

bool withinRange(const SwitchRange& range, double value) {
    return range.leastExcluded ? value > range.least : value >= range.least;
}

// A tablet's own value ("<name>_iPad") stands in for the switch there: it is held to the same rules.
std::string_view switchNameWithoutTabletSuffix(std::string_view name) {
    constexpr std::string_view tabletSuffix = "_iPad";
    if (name.size() > tabletSuffix.size() && name.ends_with(tabletSuffix)) name.remove_suffix(tabletSuffix.size());
    return name;
}

const SwitchRange* switchRange(std::string_view kind, std::string_view name) {
    name = switchNameWithoutTabletSuffix(name);
    for (const auto& range : kSwitchRanges)
        if (kind == range.kind && name == range.name) return &range;
    for (const auto& range : kCountRanges)
        if (kind == range.kind && name.ends_with(range.name)) return &range;
    return nullptr;
}

// The switches that decide prices, quantities, who sees prices and the sync, with the one kind of entry they are read
// from and the one scope element they may also stand in besides the body itself. Entries of different kinds are different
// entries, so "<integer name="priceDivisor" .../>" would be stored where nobody reads it and the shop would run with
// undivided prices without a word. The same holds for a scope: a divisor inside <catalog> is read by nobody, and one
// inside <checkout> would divide the order's amounts but not the catalogue's and the basket's, so the user would be
// shown one price and ordered at another. Such an entry is skipped as invalid, which names it in the log with its
// file and line, and the body's value (or the switch's unset behaviour) holds everywhere.
struct TypedSwitch {
    const char* kind;
    const char* name;
    int scope = kScopeShop;  // the scope its readers ask, which the body's entries reach too
};
constexpr TypedSwitch kMoneyAndSyncSwitches[] = {
    {"float", "priceDivisor"},
    {"integer", "maxNumberPerArticle"},
    {"integer", "secondsUntilSyncExpires"},
    {"boolean", "invisibleQtyStep"},
    {"boolean", "isPriceInclusiveVat", kScopeCatalog},
    {"boolean", "showPrivateAccountVat", kScopeCatalog},
    {"boolean", "showCompanyAccountVat", kScopeCatalog},
    // Whether the quantity picker replaces a line's quantity or adds to it (a quantity meant to be set would be
    // ordered twice over), and who is shown prices and the basket's total.
    {"boolean", "pickerSaveSamePosition"},
    {"boolean", "hidePricesWhenLoggedOut", kScopeCatalog},
    {"boolean", "userCanHidePrices", kScopeCatalog},
    {"boolean", "showBasketTotalAnonymous"},
    {"boolean", "showBasketTotalWithCurrency"},
};

const TypedSwitch* moneyOrSyncSwitch(std::string_view name) {
    name = switchNameWithoutTabletSuffix(name);
    for (const auto& typed : kMoneyAndSyncSwitches)
        if (name == typed.name) return &typed;
    return nullptr;
}

// ---- one file ----

// Where a shop file is and how it is now, so that a failed load is tried again only once a file it read or looked
// for has changed.
ZDRShopConfig::FileSeen shopFileSeen(const ZDRShopConfig::ResourceLocator& locator, const std::string& fileName) {
    ZDRShopConfig::FileSeen seen;
    seen.fileName = fileName;
    seen.path = locator ? locator(fileName) : std::nullopt;
    if (seen.path) seen.stamp = platform::FileStamp::ofPath(*seen.path);
    return seen;
}

// Reads one shop file, and its parents first, into a set of entries.
class ShopFileReader {
public:
    ShopFileReader(const ZDRShopConfig::ResourceLocator& locator, ZDRShopConfig::Entries& entries)
        : locator_(locator), entries_(entries) {}

    ErrorPtr read(const std::string& name) {
        if (!isPlainName(name))
            return makeError(kShopConfigErrorDomain, kShopConfigInvalidName,
                             "shop configuration name \"" + name + "\" is no plain file name");
        for (auto& n : chain_)
            if (n == name)
                return makeError(kShopConfigErrorDomain, kShopConfigExtendsCycle,
                                 "shop configuration \"" + name + "\" extends itself (" + chainText(name) + ")");
        std::string fileName = name + ".xml";
        ZDRShopConfig::FileSeen seen = shopFileSeen(locator_, fileName);
        files_.push_back(seen);
        const std::optional<std::string>& path = seen.path;
        if (!path) return makeError(kShopConfigErrorDomain, kShopConfigFileMissing, "no file \"" + fileName + "\"");
        std::ifstream in(*path, std::ios::binary);
        std::ostringstream buffer;
        if (in) buffer << in.rdbuf();
        if (!in) return makeError(kShopConfigErrorDomain, kShopConfigFileUnreadable, "cannot read \"" + fileName + "\"");
        std::string text = buffer.str();
        if (text.empty()) return makeError(kShopConfigErrorDomain, kShopConfigFileUnreadable, "\"" + fileName + "\" is empty");

        std::string why;
        auto doc = platform::XmlDocument::parse(text, &why);
        if (!doc) return makeError(kShopConfigErrorDomain, kShopConfigNotXml, "\"" + fileName + "\": " + why);
        xmlNode* root = doc->root();
        if (platform::xml::name(root) != "shop") {
            // Some other document under the name (a file replaced by another kind of XML, a misspelt root). Read
            // as a shop without entries it would put every switch at its default: prices undivided, VAT added,
            // no tabs; and a parent read so would drop all it holds from its child. It fails the load instead,
            // so the configuration in force (or the start configuration) stays.
            return makeError(kShopConfigErrorDomain, kShopConfigNotShop,
                             "\"" + fileName + "\" has the root element \"" + platform::xml::name(root) +
                                 "\" instead of \"shop\"");
        }
        chain_.push_back(name);
        bool hasParent = false;
        std::string parent = platform::xml::attribute(root, "extends", &hasParent);
        if (hasParent && !parent.empty()) {
            if (ErrorPtr e = read(parent))
                return makeError(kShopConfigErrorDomain, e->code(),
                                 "parent \"" + parent + "\" of \"" + fileName + "\": " + e->message(), {}, e);
        }
        fileName_ = fileName;
        GivenEntries given;
        for (xmlNode* body = platform::xml::firstElement(root); body; body = platform::xml::nextElement(body))
            if (platform::xml::name(body) == "body") readBody(body, given);
            else if (platform::xml::name(body) != "head") skipIgnored(ignored(body, "outside <body>"));
        chain_.pop_back();
        return nullptr;
    }

private:
    // The valid entries a file has given so far, by kind, scope and name: where, and with which attributes.
    struct GivenEntry {
        long line;
        std::string attributes;
    };
    using GivenEntries = std::map<std::string, GivenEntry, std::less<>>;

    static bool isPlainName(const std::string& name) {
        return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
               name.find('\\') == std::string::npos && name.find('\0') == std::string::npos;
    }

    std::string chainText(const std::string& again) const {
        std::string out;
        for (auto& n : chain_) out += n + " -> ";
        return out + again;
    }

    // An invalid entry is skipped with a warning naming its file and line; the other entries load.
    // Elements where no entry is read (a misspelt kind such as <bool>, an entry beside <body> instead of in it, a
    // scope inside a scope) are left out as the format has it, but named with their line, as an invalid entry is:
    // the switch they were meant to set keeps its other value, and the log is where a shop looks for why.
    void readBody(xmlNode* body, GivenEntries& given) {
        for (xmlNode* child = platform::xml::firstElement(body); child; child = platform::xml::nextElement(child)) {
            bool isEntry = false;
            ErrorPtr problem = readEntry(child, kScopeShop, isEntry);
            skipIfInvalid(problem);
            if (isEntry) {
                if (!problem) noteGiven(given, child, kScopeShop);
                continue;
            }
            int scope = ZDRShopConfig::scopeNamed(platform::xml::name(child));
            if (scope <= kScopeShop) {
                skipIgnored(ignored(child, "is no entry and no scope (account, catalog, checkout, info, search)"));
                continue;
            }
            for (xmlNode* entry = platform::xml::firstElement(child); entry; entry = platform::xml::nextElement(entry)) {
                bool entryInScope = false;
                problem = readEntry(entry, scope, entryInScope);
                skipIfInvalid(problem);
                if (!entryInScope)
                    skipIgnored(ignored(entry, std::string("inside <") + kScopeNames[scope] +
                                                   "> is no entry (scopes do not nest)"));
                else if (!problem)
                    noteGiven(given, entry, scope);
            }
        }
    }

    // An entry given earlier in the same file: the later one wins, as the format has it (and as a child's entry wins
    // over its parent's). Within one file that is mostly a slip, an old value left above a new one; when the two
    // differ, which one the shop runs on is named in the log. Cell configurations are left out of the comparison.
    void noteGiven(GivenEntries& given, xmlNode* node, int scope) {
        std::string kind = platform::xml::name(node);
        if (kind == "cellConfiguration") return;
        std::string name = platform::xml::attribute(node, "name");
        std::string attributes;
        for (xmlAttr* a = node->properties; a; a = a->next) {
            const char* attribute = reinterpret_cast<const char*>(a->name);
            attributes += std::string(attribute) + "=" + platform::xml::attribute(node, attribute) + "\n";
        }
        std::string key = kind + "\n" + kScopeNames[scope] + "\n" + name;
        long line = xmlGetLineNo(node);
        auto [it, first] = given.try_emplace(key, GivenEntry{line, attributes});
        if (first) return;
        if (it->second.attributes != attributes)
            SC_LOG_WNG("shop configuration \"" + fileName_ + "\" line " + std::to_string(line) + ": " + kind + " entry \"" +
                       name + "\"" + (scope == kScopeShop ? std::string() : std::string(" in <") + kScopeNames[scope] + ">") +
                       " given again with another value (first on line " + std::to_string(it->second.line) +
                       "); this later one is taken");
        it->second = GivenEntry{line, attributes};
    }

    void skipIfInvalid(const ErrorPtr& problem) {
        if (!problem) return;
        SC_LOG_WNG("shop configuration " + problem->message() + "; entry skipped");
        skipped_.push_back(problem->message());
    }

    // Only logged: such an element is no entry the format knows, so it is not among the skipped entries.
    void skipIgnored(const ErrorPtr& problem) { SC_LOG_WNG("shop configuration " + problem->message() + "; not read"); }

    ErrorPtr ignored(xmlNode* node, const std::string& where) const {
        return makeError(kShopConfigErrorDomain, kShopConfigInvalidEntry,
                         "\"" + fileName_ + "\" line " + std::to_string(xmlGetLineNo(node)) + ": <" +
                             platform::xml::name(node) + "> element " + where);
    }

    ErrorPtr invalid(xmlNode* node, const std::string& what) const {
        long line = xmlGetLineNo(node);
        return makeError(kShopConfigErrorDomain, kShopConfigInvalidEntry,
                         "\"" + fileName_ + "\" line " + std::to_string(line) + ": " + platform::xml::name(node) +
                             " entry " + what);
    }

    // The attribute, or an error naming it when it is missing.
    ErrorPtr need(xmlNode* node, const char* attribute, std::string& out) const {
        bool found = false;
        out = platform::xml::attribute(node, attribute, &found);
        if (found) return nullptr;
        // The entry's name, when it has one, tells which of several entries of a kind lacks the attribute.
        bool named = false;
        std::string name = platform::xml::attribute(node, "name", &named);
        return invalid(node, (named ? "\"" + name + "\" " : std::string()) + "without the attribute \"" + attribute + "\"");
    }

    ErrorPtr wrong(xmlNode* node, const std::string& name, const char* attribute, const std::string& value,
                   const char* expected) const {
        return invalid(node, "\"" + name + "\": " + attribute + " \"" + value + "\" is not " + expected);
    }

    ErrorPtr number(xmlNode* node, const std::string& name, const char* attribute, float& out) const {
        std::string text;
        if (ErrorPtr e = need(node, attribute, text)) return e;
        auto v = decimalNumber(text);
        if (!v) return wrong(node, name, attribute, text, "a number");
        // A value beyond what the entry holds would be read as endless.
        if (!std::isfinite(float(*v))) return wrong(node, name, attribute, text, "a number within range");
        out = float(*v);
        return nullptr;
    }

    ErrorPtr readEntry(xmlNode* node, int scope, bool& isEntry) {
        std::string kind = platform::xml::name(node);
        static const std::set<std::string, std::less<>> kinds{"boolean", "color", "float", "rect", "font",
                                                              "integer", "string", "cellConfiguration"};
        isEntry = kinds.count(kind) > 0;
        if (!isEntry) return nullptr;
        if (kind == "cellConfiguration") return readCell(node, scope);

        std::string name;
        if (ErrorPtr e = need(node, "name", name)) return e;
        // A money or sync switch of the wrong kind is named as such; one in the wrong place is named after its value
        // has been checked (a value that is wrong anywhere is the first thing to mend), and is not stored.
        ErrorPtr misplaced;
        if (const TypedSwitch* typed = moneyOrSyncSwitch(name)) {
            if (kind != typed->kind)
                return invalid(node, "\"" + name + "\": the switch is read only from <" + typed->kind + "> entries");
            if (scope != kScopeShop && scope != typed->scope)
                misplaced = invalid(node, "\"" + name + "\": the switch is read only " +
                                              (typed->scope == kScopeShop
                                                   ? std::string("directly in <body>")
                                                   : "directly in <body> or in <" +
                                                         std::string(kScopeNames[typed->scope]) + ">") +
                                              ", not in <" + kScopeNames[scope] + ">");
        }
        if (kind == "boolean") {
            std::string value;
            if (ErrorPtr e = need(node, "value", value)) return e;
            if (value != "true" && value != "false") return wrong(node, name, "value", value, "\"true\" or \"false\"");
            if (misplaced) return misplaced;
            entries_.booleans[size_t(scope)][name] = value == "true";
        } else if (kind == "color") {
            int64_t rgb[3];
            const char* names[3] = {"red", "green", "blue"};
            for (int i = 0; i < 3; ++i) {
                std::string text;
                if (ErrorPtr e = need(node, names[i], text)) return e;
                auto v = wholeInteger(text);
                if (!v || *v < 0 || *v > 255) return wrong(node, name, names[i], text, "a whole number from 0 to 255");
                rgb[i] = *v;
            }
            double alpha = 1.0;
            bool hasAlpha = false;
            std::string alphaText = platform::xml::attribute(node, "alpha", &hasAlpha);
            if (hasAlpha) {
                auto v = decimalNumber(alphaText);
                if (!v || !(*v >= 0 && *v <= 1)) return wrong(node, name, "alpha", alphaText, "a number from 0 to 1");
                alpha = *v;
            }
            entries_.colors[size_t(scope)][name] = Color{rgb[0] / 255.0, rgb[1] / 255.0, rgb[2] / 255.0, alpha};
        } else if (kind == "float") {
            float v = 0;
            if (ErrorPtr e = number(node, name, "value", v)) return e;
            if (auto range = switchRange(kind, name)) {
                // The range holds for the value as written: "-1e-50" is below 0 although the entry would hold it as
                // 0, and a value too small for the entry, read as 0, would turn a price divisor into none at all.
                std::string text = platform::xml::attribute(node, "value");
                double written = decimalNumber(text).value_or(0);
                if (!withinRange(*range, written)) return wrong(node, name, "value", text, range->expected);
                if (written != 0 && v == 0) return wrong(node, name, "value", text, "a number within range");
            }
            if (misplaced) return misplaced;
            entries_.floats[size_t(scope)][name] = v;
        } else if (kind == "rect") {
            ZDRShopConfigRect r;
            if (ErrorPtr e = number(node, name, "x", r.x)) return e;
            if (ErrorPtr e = number(node, name, "y", r.y)) return e;
            if (ErrorPtr e = number(node, name, "width", r.width)) return e;
            if (ErrorPtr e = number(node, name, "height", r.height)) return e;
            entries_.rects[size_t(scope)][name] = r;
        } else if (kind == "font") {
            std::string type, sizeText;
            if (ErrorPtr e = need(node, "type", type)) return e;
            if (ErrorPtr e = need(node, "size", sizeText)) return e;
            auto size = wholeInteger(sizeText);
            if (!size || *size < 7 || *size > 255) return wrong(node, name, "size", sizeText, "a whole number from 7 to 255");
            Font font = Font::fromType(type, double(*size));
            if (font.kind == Font::Kind::Named) {
                ZDRShopConfig::FontAvailability available;
                {
                    platform::MutexLock lock(hooksMutex());
                    available = fontAvailabilitySlot();
                }
                if (available && !available(type))
                    return invalid(node, "\"" + name + "\" names the font \"" + type + "\", which cannot be made");
            }
            entries_.fonts[size_t(scope)][name] = font;
        } else if (kind == "integer") {
            std::string text;
            if (ErrorPtr e = need(node, "value", text)) return e;
            auto v = wholeInteger(text);
            if (!v || *v < std::numeric_limits<int32_t>::min() || *v > std::numeric_limits<int32_t>::max())
                return wrong(node, name, "value", text, "a whole 32-bit number");
            if (auto range = switchRange(kind, name); range && !withinRange(*range, double(*v)))
                return wrong(node, name, "value", text, range->expected);
            if (misplaced) return misplaced;
            entries_.integers[size_t(scope)][name] = int32_t(*v);
        } else if (kind == "string") {
            std::string value;
            if (ErrorPtr e = need(node, "value", value)) return e;
            entries_.strings[size_t(scope)][name] = value;
        }
        return nullptr;
    }

    ErrorPtr readCell(xmlNode* node, int scope) {
        // Elements of the cell that the binding leaves out (an xsi:type of no suitable type) are skipped like
        // invalid entries; the rest of the cell is taken.
        nameNumbersWithoutDigits(node);
        platform::XmlReadNotes notes;
        auto cell = ZDRShopConfiguration_cellConfiguration::deserializeNode(node, nullptr, &notes);
        for (auto& note : notes)
            skipIfInvalid(makeError(kShopConfigErrorDomain, kShopConfigInvalidCell,
                                    "\"" + fileName_ + "\" line " + std::to_string(note.line) + ": cell configuration " +
                                        platform::xml::name(note.node) + " element: " + note.message));
        nameUnknownChoices(node);
        auto name = cell->name();
        if (!name) return invalid(node, "without the attribute \"name\"");
        ZDRShopConfig::CellConfigurationConverter convert;
        {
            platform::MutexLock lock(hooksMutex());
            convert = converterSlot();
        }
        CellConfiguration elements;
        if (convert) {
            elements = convert(*cell);
        } else {
            for (auto& element : cell->configuredElement()) elements.push_back(element);
        }
        entries_.cells[size_t(scope)][*name] = std::move(elements);
        return nullptr;
    }

    // The format reads a number by its leading digits, so an empty one or a word reads as 0, not as left out: an
    // empty alpha draws a price in a colour nobody sees where a left-out one is opaque. The reading stays as the
    // format has it (files written for it rely on it); a number attribute of a cell that holds no number at all is
    // named in the log with its file and line, so the author finds why. A font's size is named by the font's own
    // reading.
    void nameNumbersWithoutDigits(xmlNode* cell) {
        static const std::set<std::string, std::less<>> kNumbers{
            "x",   "y",     "width",     "height",  "top",           "left",        "bottom",       "right",
            "red", "green", "blue",      "alpha",   "positionX",     "degree",      "cornerRoundness",
            "scaleFactor",  "leftCapWidth", "topCapHeight"};
        auto holdsNumber = [](std::string_view text) {
            while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\n' ||
                                     text.front() == '\r'))
                text.remove_prefix(1);
            if (text.starts_with("NaN")) return true;
            if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
            if (text.starts_with("INF")) return true;
            if (!text.empty() && text.front() == '.') text.remove_prefix(1);
            return !text.empty() && std::isdigit(static_cast<unsigned char>(text.front()));
        };
        std::vector<xmlNode*> pending{cell};
        while (!pending.empty()) {
            xmlNode* element = pending.back();
            pending.pop_back();
            for (xmlNode* child = platform::xml::firstElement(element); child; child = platform::xml::nextElement(child))
                pending.push_back(child);
            if (element == cell) continue;
            bool isCondition = platform::xml::name(element) == "condition";
            for (xmlAttr* attribute = element->properties; attribute; attribute = attribute->next) {
                std::string name = reinterpret_cast<const char*>(attribute->name);
                if (!kNumbers.count(name) && !(isCondition && name == "value")) continue;
                std::string value = platform::xml::attribute(element, name.c_str());
                if (holdsNumber(value)) continue;
                SC_LOG_WNG("shop configuration \"" + fileName_ + "\" line " + std::to_string(xmlGetLineNo(element)) +
                           ": " + name + " \"" + value + "\" holds no number; read as 0");
            }
        }
    }

    // A word that none of an element's choices has (an alignment "Right", a line break "tail", a comparison "GT")
    // reads as the first choice, as the format has it: left, word wrap, centre, equality. A price column meant to
    // stand right would stand left and a banner meant for rebates above 0 show for none, without a word; each such
    // word is named in the log with its file and line.
    void nameUnknownChoices(xmlNode* cell) {
        struct Choice {
            const char* attribute;
            int32_t (*code)(std::string_view);
            const char* names;
        };
        static const Choice kLabelChoices[] = {
            {"lineBreakMode", ZDRShopConfiguration_lineBreakModeFromString,
             "WordWrap, CharacterWrap, Clip, HeadTruncation, TailTruncation, MiddleTruncation; read as WordWrap"},
            {"alignment", ZDRShopConfiguration_alignmentFromString, "left, center, right; read as left"},
            {"verticalAlignment", ZDRShopConfiguration_verticalAlignmentFromString,
             "center, top, bottom, fill; read as center"},
        };
        auto unknown = [this](xmlNode* node, const char* attribute, const std::string& value, const char* names) {
            SC_LOG_WNG("shop configuration \"" + fileName_ + "\" line " + std::to_string(xmlGetLineNo(node)) + ": " +
                       attribute + " \"" + value + "\" is none of " + names);
        };
        for (xmlNode* element = platform::xml::firstElement(cell); element; element = platform::xml::nextElement(element)) {
            if (platform::xml::name(element) != "configuredElement") continue;
            for (const auto& choice : kLabelChoices) {
                bool found = false;
                std::string value = platform::xml::attribute(element, choice.attribute, &found);
                if (found && choice.code(value) == 0) unknown(element, choice.attribute, value, choice.names);
            }
            for (xmlNode* condition = platform::xml::firstElement(element); condition;
                 condition = platform::xml::nextElement(condition)) {
                if (platform::xml::name(condition) != "condition") continue;
                bool found = false;
                std::string op = platform::xml::attribute(condition, "operator", &found);
                if (found && !ZDRElementConditionInteger::isKnownCondition(op))
                    unknown(condition, "operator", op, "le, lt, ge, gt, ne (eq); compared for equality");
            }
        }
    }

    const ZDRShopConfig::ResourceLocator& locator_;
    ZDRShopConfig::Entries& entries_;
    std::vector<std::string> chain_;
    std::string fileName_;

public:
    std::vector<std::string> skipped_;
    // Every file the read looked for, found or not, in the order it did.
    std::vector<ZDRShopConfig::FileSeen> files_;
};

// ---- after a successful read ----

constexpr std::string_view kIPadSuffix = "_iPad";

// On a tablet, "<name>_iPad" replaces "<name>"; on a phone it is dropped. Either way no "_iPad" key remains
// (a key that is exactly "_iPad" is an ordinary name).
template <class T>
void resolveIPadEntries(std::map<std::string, T, std::less<>>& table, bool tablet) {
    std::vector<std::string> bases;
    for (auto& [key, value] : table)
        if (key.size() > kIPadSuffix.size() && key.compare(key.size() - kIPadSuffix.size(), kIPadSuffix.size(), kIPadSuffix) == 0)
            bases.push_back(key.substr(0, key.size() - kIPadSuffix.size()));
    for (auto& base : bases) {
        auto it = table.find(base + std::string(kIPadSuffix));
        if (tablet) table.insert_or_assign(base, std::move(it->second));
        table.erase(it);
    }
}

// Every scope gets the shop-scope entries it has no entry of its own for.
template <class T>
void inheritShopScope(ZDRShopConfig::Entries::Scoped<T>& scoped) {
    for (int scope = kScopeShop + 1; scope < kScopeCount; ++scope)
        for (auto& [key, value] : scoped[kScopeShop]) scoped[size_t(scope)].emplace(key, value);
}

template <class T>
void finish(ZDRShopConfig::Entries::Scoped<T>& scoped, bool tablet) {
    for (auto& table : scoped) resolveIPadEntries(table, tablet);
    inheritShopScope(scoped);
}

template <class T>
const T* lookup(const ZDRShopConfig::Entries::Scoped<T>& scoped, int scope, std::string_view name, bool* successful) {
    const T* found = nullptr;
    if (scope >= 0 && scope < kScopeCount) {
        auto& table = scoped[size_t(scope)];
        if (auto it = table.find(name); it != table.end()) found = &it->second;
    }
    if (successful) *successful = found != nullptr;
    return found;
}

}  // namespace

ZDRShopConfig::ZDRShopConfig(std::weak_ptr<ConfigHost> host, ResourceLocator locator)
    : host_(std::move(host)), locator_(std::move(locator)), entries_(std::make_shared<const Entries>()) {
    auto& namespaces = platform::SoapNamespaceRegistry::shared();
    namespaces.add(platform::kXmlSchemaNamespace, "xsd");
    namespaces.add("urn:com.quorvane.config", "ConfigService");
    namespaces.add(kShopConfigurationNamespace, kShopConfigurationPrefix);
    if (!locator_)
        locator_ = [](const std::string& fileName) { return platform::Bundle::main()->pathForResource(fileName, ""); };
    updateConfig();
}

platform::ErrorPtr ZDRShopConfig::updateConfig() {
    auto host = host_.lock();
    std::optional<std::string> name = host ? host->localUserShopConfig() : std::nullopt;
    if (!name) return nullptr;
    {
        platform::MutexLock lock(mutex_);
        if (shopConfig_ == name) return nullptr;
    }
    bool again = false;
    ErrorPtr error = load(*name, again);
    if (!error) return nullptr;
    // A failure already said, of files that have not changed since, is not said again: callers ask at every
    // turn of the start-up and the sync flow.
    if (!again)
        SC_LOG_ERR("shop configuration \"" + *name + "\" not loaded, the previous one stays: " + error->message());
    // With nothing loaded yet there is no previous configuration to stay: every getter would answer its default
    // (no URL scheme, no colours, no texts). The application's own start configuration stands in, so a user whose
    // stored or chosen name names no loadable file still gets a working shop; the failed name is tried again at
    // the next call, as after any failure.
    if (!shopConfig()) {
        auto application = host->applicationConfig();
        std::optional<std::string> fallback = application ? application->fallbackShopConfig() : std::nullopt;
        if (fallback && *fallback != *name) {
            bool fallbackAgain = false;
            if (ErrorPtr fallbackError = load(*fallback, fallbackAgain)) {
                if (!fallbackAgain)
                    SC_LOG_ERR("start shop configuration \"" + *fallback + "\" not loaded either: " + fallbackError->message());
            } else {
                SC_LOG_WNG("shop configuration \"" + *fallback + "\" in force instead of \"" + *name + "\"");
            }
        }
    }
    platform::MutexLock lock(mutex_);
    lastError_ = error;
    return error;
}

platform::ErrorPtr ZDRShopConfig::load(const std::string& name, bool& again) {
    again = false;
    std::optional<FailedLoad> failed;
    {
        platform::MutexLock lock(mutex_);
        if (auto it = failedLoads_.find(name); it != failedLoads_.end()) failed = it->second;
    }
    if (failed) {
        bool unchanged = true;
        for (const auto& file : failed->files)
            if (!(shopFileSeen(locator_, file.fileName) == file)) unchanged = false;
        if (unchanged) {
            again = true;
            return failed->error;
        }
    }
    auto fresh = std::make_shared<Entries>();
    ShopFileReader reader(locator_, *fresh);
    if (ErrorPtr error = reader.read(name)) {
        platform::MutexLock lock(mutex_);
        failedLoads_[name] = FailedLoad{std::move(reader.files_), error};
        return error;
    }
    bool tablet = platform::DeviceProfile::current().isTablet();
    finish(fresh->booleans, tablet);
    finish(fresh->colors, tablet);
    finish(fresh->floats, tablet);
    finish(fresh->points, tablet);
    finish(fresh->rects, tablet);
    finish(fresh->fonts, tablet);
    finish(fresh->integers, tablet);
    finish(fresh->strings, tablet);
    finish(fresh->cells, tablet);

    platform::MutexLock lock(mutex_);
    failedLoads_.erase(name);
    entries_ = std::move(fresh);
    shopConfig_ = name;
    lastError_ = nullptr;
    skippedEntries_ = std::move(reader.skipped_);
    configurationLoads().fetch_add(1);
    return nullptr;
}

uint64_t ZDRShopConfig::loadCount() { return configurationLoads().load(); }

platform::ErrorPtr ZDRShopConfig::lastError() const {
    platform::MutexLock lock(mutex_);
    return lastError_;
}

std::vector<std::string> ZDRShopConfig::skippedEntries() const {
    platform::MutexLock lock(mutex_);
    return skippedEntries_;
}

std::optional<std::string> ZDRShopConfig::shopConfig() const {
    platform::MutexLock lock(mutex_);
    return shopConfig_;
}

std::shared_ptr<const ZDRShopConfig::Entries> ZDRShopConfig::entries() const {
    platform::MutexLock lock(mutex_);
    return entries_;
}

bool ZDRShopConfig::getBoolean(int scope, std::string_view name, bool* successful) const {
    auto e = entries();
    const bool* v = lookup(e->booleans, scope, name, successful);
    return v ? *v : false;
}

Color ZDRShopConfig::getColor(int scope, std::string_view name, bool* successful) const {
    auto e = entries();
    const Color* v = lookup(e->colors, scope, name, successful);
    return v ? *v : missingColor(name);
}

Color ZDRShopConfig::missingColor(std::string_view name) const {
    if (shopConfig()) return defaultColor();
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    const bool ofText = lower.find("text") != std::string::npos || lower.find("title") != std::string::npos;
    return ofText ? Color{0.1, 0.1, 0.1, 1} : Color{1, 1, 1, 1};
}

float ZDRShopConfig::getFloat(int scope, std::string_view name, bool* successful) const {
    auto e = entries();
    const float* v = lookup(e->floats, scope, name, successful);
    return v ? *v : 0.0f;
}

ZDRShopConfigPoint ZDRShopConfig::getPoint(int scope, std::string_view name, bool* successful) const {
    auto e = entries();
    const ZDRShopConfigPoint* v = lookup(e->points, scope, name, successful);
    return v ? *v : ZDRShopConfigPoint{};
}

ZDRShopConfigRect ZDRShopConfig::getRect(int scope, std::string_view name, bool* successful) const {
    auto e = entries();
    const ZDRShopConfigRect* v = lookup(e->rects, scope, name, successful);
    return v ? *v : ZDRShopConfigRect{};
}

Font ZDRShopConfig::getFont(int scope, std::string_view name, bool* successful) const {
    auto e = entries();
    const Font* v = lookup(e->fonts, scope, name, successful);
    return v ? *v : defaultFont();
}

int32_t ZDRShopConfig::getInteger(int scope, std::string_view name, bool* successful) const {
    auto e = entries();
    const int32_t* v = lookup(e->integers, scope, name, successful);
    return v ? *v : 0;
}

std::string ZDRShopConfig::getString(int scope, std::string_view name, bool* successful) const {
    auto e = entries();
    const std::string* v = lookup(e->strings, scope, name, successful);
    return v ? *v : std::string(kDefaultString);
}

CellConfiguration ZDRShopConfig::getCellConfiguration(int scope, std::string_view name, bool* successful) const {
    auto e = entries();
    const CellConfiguration* v = lookup(e->cells, scope, name, successful);
    return v ? *v : CellConfiguration{};
}

std::string ZDRShopConfig::getFormattedString(int scope, std::string_view name, const std::vector<std::string>& args,
                                              bool* successful) const {
    bool found = false;
    std::string format = getString(scope, name, &found);
    if (successful) *successful = found;
    return found ? ::formatWithObjects(format, args) : format;
}

std::optional<float> ZDRShopConfig::finiteCellNumber(std::optional<float> value) {
    if (!value || std::isfinite(*value)) return value;
    SC_LOG_WNG("shop configuration: a cell configuration number that is not finite (" + std::to_string(*value) +
               ") is read as absent");
    return std::nullopt;
}

Color ZDRShopConfig::colorFromConfiguredColor(const ZDRShopConfiguration_configuredColor& color) {
    auto component = [](std::optional<int32_t> v) { return double(uint8_t(v.value_or(0))) / 255.0; };
    return Color{component(color.red()), component(color.green()), component(color.blue()),
                 double(finiteCellNumber(color.alpha()).value_or(1.0f))};
}

ZDRShopConfigRect ZDRShopConfig::rectFromConfiguredRect(const ZDRShopConfiguration_configuredRect& rect) {
    return ZDRShopConfigRect{finiteCellNumber(rect.x()).value_or(0), finiteCellNumber(rect.y()).value_or(0),
                             finiteCellNumber(rect.width()).value_or(0), finiteCellNumber(rect.height()).value_or(0)};
}

// A cell's font is taken in the size it gives; one that gives none (the attribute missing, or no number, which
// reads as 0) or none above 0 would draw its text a point high, a row of dots where a price or a name belongs. It
// keeps its kind at the system font's standard size, and the log names it.
Font ZDRShopConfig::fontFromConfiguredFont(const ZDRShopConfiguration_configuredFont& font) {
    const std::string type = font.type().value_or("");
    const std::optional<int32_t> size = font.size_();
    if (size && *size > 0) return Font::fromType(type, double(*size));
    SC_LOG_WNG("shop configuration: a cell configuration font (type \"" + type + "\") " +
               (size ? "of size " + std::to_string(*size) : std::string("without a size")) +
               " is drawn at the standard size of " + std::to_string(int(platform::UIFont::kSystemFontSize)) + " points");
    return Font::fromType(type, platform::UIFont::kSystemFontSize);
}

void ZDRShopConfig::setCellConfigurationConverter(CellConfigurationConverter converter) {
    platform::MutexLock lock(hooksMutex());
    converterSlot() = std::move(converter);
}

void ZDRShopConfig::setFontAvailability(FontAvailability availability) {
    platform::MutexLock lock(hooksMutex());
    fontAvailabilitySlot() = std::move(availability);
}

int ZDRShopConfig::scopeNamed(std::string_view name) {
    for (int i = 0; i < kScopeCount; ++i)
        if (name == kScopeNames[i]) return i;
    return -1;
}

}  // namespace config

/*
 * Reads, writes and carries out the actions behind content cells. RActionFactory takes a type byte
 * and picks the class, whose constructor reads its fields in the order its writeToWriter puts them
 * out. On the main thread, trigger turns those fields into a screen path with a query, a mail
 * request or a confirmation, and hands it to ContentActionHost. Calls and web addresses take two
 * steps: confirmThenOpen asks, and the alert's answer comes back through
 * alertViewDidDismissWithButtonIndex to openConfirmed. Both steps test the text with
 * contentExternalURL, so the rule for acceptable addresses sits in one function.
 */
#include "model/RAction.h"
#include <algorithm>
#include <cctype>
#include "foundation/ZDRLocalization.h"
#include "foundation/ZDRReader.h"
#include "foundation/ZDRStringAdditions.h"
#include "foundation/ZDRWriter.h"
#include "model/ContentActionHost.h"
#include "model/ContentReading.h"
#include "model/RArticle.h"
#include "platform/Log.h"
#include "platform/ThreadChecker.h"

namespace {

using platform::Value;

// The records are read-only, but a query holds objects as the platform's values do.
Value objectValue(const std::shared_ptr<const platform::Object>& object) {
    // The cast only removes const to fit the value type; the object is still shared with the
    // record, so whoever takes it from the query must not change it.
    return Value(std::const_pointer_cast<platform::Object>(object));
}
// The action itself, when it is shared (a read record always is); else none.
Value selfValue(const platform::Object& object) { return objectValue(object.weak_from_this().lock()); }

void openPath(const std::string& path, Value::Dictionary query,
              const std::shared_ptr<platform::UINavigationController>& navigationController) {
    ContentActionHost::shared()->openPath(path, query, navigationController);
}

void putArticleId(Value::Dictionary& query, std::optional<uint32_t> articleId) {
    // Without an article the key is absent from the query rather than present with an empty value.
    if (articleId) query["articleId"] = Value(*articleId);
}

// "example.com:8080", "localhost:8080/path": a host and a port, not a scheme ("sms:123" is a scheme).
bool isHostWithPort(std::string_view text, size_t colon) {
    // The colon is the index where addressScheme stopped. A host such as "example.com" also has
    // the form of a scheme, so the dot (or the name "localhost") and the port decide.
    std::string_view host = text.substr(0, colon);
    if (host.find('.') == std::string_view::npos && host != "localhost") return false;
    size_t i = colon + 1;
    size_t digits = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++digits;
    // The digits must run to the end or to a path, query or fragment. "example.com:8080" passes
    // with four digits; "example.com:" has none and "localhost:80a" stops at the "a", so both
    // fail.
    return digits > 0 && (i == text.size() || text[i] == '/' || text[i] == '?' || text[i] == '#');
}

// Percent-escapes what no address may hold; reserved characters and valid escapes stay.
std::string escapeForURL(std::string_view text) {
    return ZDRAdditions::percentEscaped(text, "-._~:/?#[]@!$&'()*+,;=", true);
}

std::string trimmed(const std::string& text) {
    size_t start = text.find_first_not_of(" \t\r\n");
    // A text of blanks alone becomes empty; without this return, substr would be given npos as its
    // start and throw.
    if (start == std::string::npos) return {};
    size_t end = text.find_last_not_of(" \t\r\n");
    return text.substr(start, end - start + 1);
}

// Only the scheme is logged, not the number or address itself. The text is trimmed as in
// contentExternalURL, so the logged scheme is the one that was judged.
void refuse(const char* kind, const std::string& text) {
    auto scheme = addressScheme(trimmed(text));
    platform::log::write(platform::LogLevel::Warning, std::string("Content action refused to open a ") + kind +
                                                          " address with the scheme \"" + scheme.value_or("") + "\".");
}

// The confirmation of a call or web action: asks, and on the confirming button opens the address.
template <class Action>
void confirmThenOpen(const Action& action, const char* titleKey, const std::string& text, const char* kind) {
    SC_ASSERT_MAIN_THREAD();
    // Tested before asking, so the user is not shown an address that would be refused after the
    // confirmation. The prefix is empty because only the presence of a result counts here.
    if (!text.empty() && !contentExternalURL(text, "")) {
        refuse(kind, text);
        return;
    }
    // The alert refers back to the action, which must outlive it.
    auto self = std::static_pointer_cast<const Action>(action.weak_from_this().lock());
    // An action that no shared_ptr owns cannot be kept alive for the alert, so nothing is asked.
    if (!self) return;
    auto& localization = ZDRLocalization::sharedLocalization();
    std::string title = localization.localizedFormat(titleKey, {text});
    // The order of the buttons matters: openConfirmed acts on index 1 alone, the place of "yes"
    // after "no".
    ContentActionHost::shared()->confirm(title, localization.localizedStringForKey("no"),
                                         localization.localizedStringForKey("yes"),
                                         [self](int index) { self->alertViewDidDismissWithButtonIndex(index); });
}

void openConfirmed(int buttonIndex, const std::string& text, const std::string& prefix, const char* kind) {
    SC_ASSERT_MAIN_THREAD();
    if (buttonIndex != 1 || text.empty()) return;
    // The address is worked out again, now with the real prefix. The alert callback is public and
    // can be called without confirmThenOpen, so the scheme is tested here as well.
    auto url = contentExternalURL(text, prefix);
    if (!url) {
        refuse(kind, text);
        return;
    }
    ContentActionHost::shared()->openURL(*url);
}

}  // namespace

std::optional<std::string> addressScheme(std::string_view text) {
    auto isSchemeChar = [](unsigned char c) { return std::isalnum(c) || c == '+' || c == '-' || c == '.'; };
    if (text.empty() || !std::isalpha(static_cast<unsigned char>(text[0]))) return std::nullopt;
    size_t i = 1;
    while (i < text.size() && isSchemeChar(static_cast<unsigned char>(text[i]))) ++i;
    if (i >= text.size() || text[i] != ':') return std::nullopt;
    std::string scheme(text.substr(0, i));
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return scheme;
}

std::optional<std::string> contentExternalURL(const std::string& original, const std::string& prefix) {
    // Trimmed first, because addressScheme finds no scheme behind a leading blank and the prefix
    // would then be put before a complete address.
    std::string text = trimmed(original);
    if (auto scheme = addressScheme(text)) {
        if (*scheme == "http" || *scheme == "https" || *scheme == "tel" || *scheme == "mailto") return escapeForURL(text);
        if (!isHostWithPort(text, scheme->size())) return std::nullopt;
    }
    return escapeForURL(prefix + text);
}

// ---- Articles

RArticlesAction::RArticlesAction(ZDRReader& reader) {
    title_ = readText1(reader);
    uint8_t n = reader.readByte();
    // The count is one byte, so a record holds at most 255 ids, and the one-byte counter reaches n
    // without wrapping.
    for (uint8_t i = 0; i < n; ++i) ids_.push_back(reader.readUInt());
}

void RArticlesAction::trigger(std::optional<uint32_t>,
                              const std::shared_ptr<platform::UINavigationController>& navigationController) const {
    SC_ASSERT_MAIN_THREAD();
    // The whole action travels in the query and stays alive with it. An action not held by a
    // shared_ptr gives a null object here.
    Value::Dictionary query{{"articlesAction", selfValue(*this)}, {"preventHierarchyRebuild", true}};
    // The single id 42 gives "catalog/article/detail/42"; an empty list takes the same path as
    // several ids.
    std::string path = ids_.size() == 1 ? "catalog/article/detail/" + std::to_string(ids_[0]) : "catalog/articlepage/name";
    openPath(path, std::move(query), navigationController);
}

std::string RArticlesAction::description() const {
    std::string out = className() + " title=" + title_ + " articlesIdentifiers=(";
    for (uint32_t id : ids_) out += " " + std::to_string(id);
    return out + " )";
}

void RArticlesAction::writeToWriter(ZDRWriter& writer) const {
    writeText1(writer, title_);
    writeCount8(writer, ids_.size());
    for (uint32_t id : ids_) writer.writeUInt(id);
}

// ---- E-mail

REMailAction::REMailAction(ZDRReader& reader) : address_(readText1(reader)) {}

void REMailAction::trigger(std::optional<uint32_t>, const std::shared_ptr<platform::UINavigationController>&) const {
    SC_ASSERT_MAIN_THREAD();
    std::vector<std::string> recipients;
    // An empty address is left out, so the composer gets no recipients instead of one blank entry.
    if (!address_.empty()) recipients.push_back(address_);
    ContentActionHost::shared()->sendEmail(recipients);
}

std::string REMailAction::description() const { return className() + " address=" + address_; }

void REMailAction::writeToWriter(ZDRWriter& writer) const { writeText1(writer, address_); }

// ---- Documents

RDocumentsActionItem::RDocumentsActionItem(ZDRReader& reader) {
    documentId_ = reader.readUInt();
    hasName_ = reader.readBOOL();
    // hasName_ remembers whether the name came from the record. Document 17 without a name shows
    // as "17", but that text is a substitute and not part of the data.
    name_ = hasName_ ? readText1(reader) : std::to_string(documentId_);
    size_ = readOptionalUInt(reader);
}

RDocumentsActionItem::RDocumentsActionItem(uint32_t documentId, std::optional<std::string> name,
                                           std::optional<uint32_t> size)
    : documentId_(documentId), name_(name ? *name : std::to_string(documentId)), hasName_(name.has_value()),
      size_(size) {}

std::string RDocumentsActionItem::description() const {
    return className() + " documentId=" + std::to_string(documentId_) + " name=" + name_ +
           " size=" + (size_ ? std::to_string(*size_) : "(null)");
}

void RDocumentsActionItem::writeToWriter(ZDRWriter& writer) const {
    writer.writeUInt(documentId_);
    // A substitute name is not written: only the BOOL goes out, and the next read makes the name
    // from the id again.
    if (writer.writeBOOL(hasName_)) writeText1(writer, name_);
    writeOptionalUInt(writer, size_);
}

RDocumentsAction::RDocumentsAction(ZDRReader& reader) {
    uint8_t n = reader.readByte();
    for (uint8_t i = 0; i < n; ++i) items_.push_back(std::make_shared<RDocumentsActionItem>(reader));
}

void RDocumentsAction::trigger(std::optional<uint32_t> articleId,
                               const std::shared_ptr<platform::UINavigationController>& navigationController) const {
    SC_ASSERT_MAIN_THREAD();
    Value::Array items;
    // Each item goes into the query as the same shared object, not a copy.
    for (const auto& item : items_) items.push_back(objectValue(item));
    Value::Dictionary query{{"documentsActionItems", Value(std::move(items))}};
    putArticleId(query, articleId);
    openPath("documents", std::move(query), navigationController);
}

std::string RDocumentsAction::description() const {
    std::string out = className() + " items=(";
    for (const auto& item : items_) out += " " + item->description();
    return out + " )";
}

void RDocumentsAction::writeToWriter(ZDRWriter& writer) const {
    writeCount8(writer, items_.size());
    for (const auto& item : items_) item->writeToWriter(writer);
}

// ---- Information

RInformationAction::RInformationAction(ZDRReader& reader) : informationIdentifier_(reader.readUInt()) {}

void RInformationAction::trigger(std::optional<uint32_t>,
                                 const std::shared_ptr<platform::UINavigationController>& navigationController) const {
    SC_ASSERT_MAIN_THREAD();
    openPath("catalog/article/detail/information",
             {{"informationIdentifier", Value(informationIdentifier_)}, {"htmlPagesFullScreen", true}},
             navigationController);
}

std::string RInformationAction::description() const {
    return className() + " informationIdentifier=" + std::to_string(informationIdentifier_);
}

void RInformationAction::writeToWriter(ZDRWriter& writer) const { writer.writeUInt(informationIdentifier_); }

// ---- Map

RMapAction::RMapAction(ZDRReader& reader) {
    // Read into locals one statement at a time, because C++ does not fix the order in which
    // function arguments are evaluated. The record holds the place, the southwest corner and the
    // northeast corner, each as latitude then longitude.
    double lat = reader.readDouble();
    double lon = reader.readDouble();
    double swLat = reader.readDouble();
    double swLon = reader.readDouble();
    double neLat = reader.readDouble();
    double neLon = reader.readDouble();
    geoLocation_ = RGeolocation(RLocation(lat, lon), RViewPort(RLocation(swLat, swLon), RLocation(neLat, neLon)));
}

void RMapAction::trigger(std::optional<uint32_t>,
                         const std::shared_ptr<platform::UINavigationController>& navigationController) const {
    SC_ASSERT_MAIN_THREAD();
    if (!geoLocation_) return;
    const RLocation& at = geoLocation_->location();
    // The span comes from the two constants; the viewport read from the record plays no part in
    // what is shown.
    Value location =
        ContentActionHost::shared()->locationAnnotation(at.latitude(), at.longitude(), kLatitudeDelta, kLongitudeDelta);
    openPath("info/location/coordinates", {{"location", location}}, navigationController);
}

std::string RMapAction::description() const {
    if (!geoLocation_) return className() + " geoLocation=(null)";
    const auto& g = *geoLocation_;
    return className() + " latitude=" + std::to_string(g.location().latitude()) +
           " longitude=" + std::to_string(g.location().longitude());
}

void RMapAction::writeToWriter(ZDRWriter& writer) const {
    // The record has no mark for a missing place, so one is written as six zeros and reads back as
    // a place at latitude 0, longitude 0.
    RGeolocation g = geoLocation_.value_or(RGeolocation());
    for (double v : {g.location().latitude(), g.location().longitude(), g.viewPort().southwest().latitude(),
                     g.viewPort().southwest().longitude(), g.viewPort().northeast().latitude(),
                     g.viewPort().northeast().longitude()})
        writer.writeDouble(v);
}

// ---- Page

RPageAction::RPageAction(ZDRReader& reader) : page_(RPageFactory::readPage(reader)) {}

void RPageAction::trigger(std::optional<uint32_t> articleId,
                          const std::shared_ptr<platform::UINavigationController>& navigationController) const {
    SC_ASSERT_MAIN_THREAD();
    Value::Dictionary query{{"htmlPagesFullScreen", true}};
    // An action built without a page still opens the screen, with no "page" key in the query.
    if (page_) query["page"] = objectValue(page_);
    putArticleId(query, articleId);
    openPath("catalog/article/detail/page", std::move(query), navigationController);
}

std::string RPageAction::description() const {
    return className() + " page=" + (page_ ? page_->description() : "(null)");
}

void RPageAction::writeToWriter(ZDRWriter& writer) const {
    // The body has no way to say that the page is missing, so writing stops with an exception.
    // When writeAction is the caller, the type byte is already out by then.
    if (!page_) throw ZDRWriterException("A page action without its page cannot be written.");
    RPageFactory::writePage(writer, *page_);
}

// ---- Telephone

RTelephoneAction::RTelephoneAction(ZDRReader& reader) : number_(readText1(reader)) {}

void RTelephoneAction::trigger(std::optional<uint32_t>, const std::shared_ptr<platform::UINavigationController>&) const {
    confirmThenOpen(*this, "call_confirm", number_, "telephone");
}

void RTelephoneAction::alertViewDidDismissWithButtonIndex(int buttonIndex) const {
    openConfirmed(buttonIndex, number_, "tel://", "telephone");
}

std::string RTelephoneAction::description() const { return className() + " number=" + number_; }

void RTelephoneAction::writeToWriter(ZDRWriter& writer) const { writeText1(writer, number_); }

// ---- Web address

RURLAction::RURLAction(ZDRReader& reader) : url_(readText1(reader)) {}

void RURLAction::trigger(std::optional<uint32_t>, const std::shared_ptr<platform::UINavigationController>&) const {
    confirmThenOpen(*this, "open_confirm", url_, "web");
}

void RURLAction::alertViewDidDismissWithButtonIndex(int buttonIndex) const {
    openConfirmed(buttonIndex, url_, "http://", "web");
}

std::string RURLAction::description() const { return className() + " url=" + url_; }

void RURLAction::writeToWriter(ZDRWriter& writer) const { writeText1(writer, url_); }

// ---- Factory

namespace {
// The type byte has been consumed by the caller, and each constructor continues from there.
// Building with make_shared is what lets weak_from_this find an owner when the action is
// triggered. A new type needs a case here and a matching actionType.
RActionPtr makeAction(uint8_t type, ZDRReader& reader) {
    switch (type) {
        case RAction::kArticles: return std::make_shared<RArticlesAction>(reader);
        case RAction::kEMail: return std::make_shared<REMailAction>(reader);
        case RAction::kDocuments: return std::make_shared<RDocumentsAction>(reader);
        case RAction::kInformation: return std::make_shared<RInformationAction>(reader);
        case RAction::kMap: return std::make_shared<RMapAction>(reader);
        case RAction::kPage: return std::make_shared<RPageAction>(reader);
        case RAction::kTelephone: return std::make_shared<RTelephoneAction>(reader);
        case RAction::kURL: return std::make_shared<RURLAction>(reader);
        default: return nullptr;
    }
}
}  // namespace

RActionPtr RActionFactory::createActionFromReader(ZDRReader& reader) {
    // The scope lasts until the action is completely read, so it is still held while a page action
    // reads its embedded page.
    ContentNestingScope scope;
    return makeAction(reader.readByte(), reader);
}

RActionPtr RActionFactory::readAction(ZDRReader& reader) {
    ContentNestingScope scope;
    uint8_t type = reader.readByte();
    auto action = makeAction(type, reader);
    // The length of an unknown action's body cannot be told, so the fields after it could not be
    // found and the read ends here.
    if (!action) throwUnknownContentType("action", type);
    return action;
}

void RActionFactory::writeAction(ZDRWriter& writer, const RAction& action) {
    // The type byte comes first because the factory's readers choose the class by it before any
    // field is read.
    writer.writeByte(action.actionType());
    action.writeToWriter(writer);
}

#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include "model/RPage.h"

namespace platform {
class UINavigationController;
}

// What selecting a content cell does: show articles, write an e-mail, list documents, show an information
// page, a place on a map or an embedded page, call a number or open a web address. Synced inside the cell as a
// type byte and the action's fields; read on the decoding thread, triggered on the main thread by the screens
// with the article id of their context. Every effect goes through ContentActionHost.
//
// Calls and web addresses are confirmed first and then opened only when they are http, https, tel or mailto
// addresses: a text without a scheme gets "tel://" or "http://" in front, one with another scheme (file,
// javascript, another program's) is refused with a log line and never offered to the user. What is already a
// valid address is opened as it is; only characters that no address may hold are percent-escaped.
class RAction : public platform::Object, public ZDRSerializable {
public:
    enum Type : uint8_t {
        kArticles = 0, kEMail = 1, kDocuments = 2, kInformation = 3, kMap = 4, kPage = 5, kTelephone = 6, kURL = 7,
    };

    virtual uint8_t actionType() const = 0;
    // Carries the action out for the article of the screen's context (none when there is none).
    virtual void trigger(std::optional<uint32_t> articleId) const { trigger(articleId, nullptr); }
    // The same, pushing a new screen onto the navigation controller when one is given (the e-mail, telephone
    // and web actions do not use it).
    virtual void trigger(std::optional<uint32_t> articleId,
                         const std::shared_ptr<platform::UINavigationController>& navigationController) const = 0;
    virtual std::string description() const { return className(); }
    // The body after the type byte; RActionFactory::writeAction writes the type byte first.
    void writeToWriter(ZDRWriter& writer) const override = 0;
};

class RArticlesAction final : public RAction {
public:
    explicit RArticlesAction(ZDRReader& reader);
    RArticlesAction(std::string title, std::vector<uint32_t> ids) : title_(std::move(title)), ids_(std::move(ids)) {}
    const std::string& title() const { return title_; }
    const std::vector<uint32_t>& articlesIdentifiers() const { return ids_; }
    uint8_t actionType() const override { return kArticles; }
    using RAction::trigger;
    // One id: the article's detail screen; any other count: the article list screen, which takes title and
    // ids from the action in the query.
    void trigger(std::optional<uint32_t> articleId,
                 const std::shared_ptr<platform::UINavigationController>& navigationController) const override;
    std::string description() const override;
    void writeToWriter(ZDRWriter& writer) const override;

private:
    std::string title_;
    std::vector<uint32_t> ids_;
};

class REMailAction final : public RAction {
public:
    explicit REMailAction(ZDRReader& reader);
    explicit REMailAction(std::string address) : address_(std::move(address)) {}
    const std::string& address() const { return address_; }
    uint8_t actionType() const override { return kEMail; }
    using RAction::trigger;
    // The mail composer with the address as its one recipient (none without an address).
    void trigger(std::optional<uint32_t> articleId,
                 const std::shared_ptr<platform::UINavigationController>& navigationController) const override;
    std::string description() const override;
    void writeToWriter(ZDRWriter& writer) const override;

private:
    std::string address_;
};

// One document of a documents action: its id, its title (the id in decimal when the record has none) and its
// byte size when known.
class RDocumentsActionItem final : public platform::Object, public ZDRSerializable {
public:
    explicit RDocumentsActionItem(ZDRReader& reader);
    RDocumentsActionItem(uint32_t documentId, std::optional<std::string> name, std::optional<uint32_t> size);
    uint32_t documentId() const { return documentId_; }
    const std::string& name() const { return name_; }
    std::optional<uint32_t> size() const { return size_; }
    std::string description() const;
    void writeToWriter(ZDRWriter& writer) const override;

private:
    uint32_t documentId_ = 0;
    std::string name_;
    bool hasName_ = false;
    std::optional<uint32_t> size_;
};
using RDocumentsActionItemPtr = std::shared_ptr<const RDocumentsActionItem>;

class RDocumentsAction final : public RAction {
public:
    explicit RDocumentsAction(ZDRReader& reader);
    explicit RDocumentsAction(std::vector<RDocumentsActionItemPtr> items) : items_(std::move(items)) {}
    const std::vector<RDocumentsActionItemPtr>& items() const { return items_; }
    uint8_t actionType() const override { return kDocuments; }
    using RAction::trigger;
    void trigger(std::optional<uint32_t> articleId,
                 const std::shared_ptr<platform::UINavigationController>& navigationController) const override;
    std::string description() const override;
    void writeToWriter(ZDRWriter& writer) const override;

private:
    std::vector<RDocumentsActionItemPtr> items_;
};

class RInformationAction final : public RAction {
public:
    explicit RInformationAction(ZDRReader& reader);
    explicit RInformationAction(uint32_t informationIdentifier) : informationIdentifier_(informationIdentifier) {}
    uint32_t informationIdentifier() const { return informationIdentifier_; }
    uint8_t actionType() const override { return kInformation; }
    using RAction::trigger;
    void trigger(std::optional<uint32_t> articleId,
                 const std::shared_ptr<platform::UINavigationController>& navigationController) const override;
    std::string description() const override;
    void writeToWriter(ZDRWriter& writer) const override;

private:
    uint32_t informationIdentifier_ = 0;
};

// A coordinate in degrees.
class RLocation {
public:
    RLocation() = default;
    RLocation(double latitude, double longitude) : latitude_(latitude), longitude_(longitude) {}
    double latitude() const { return latitude_; }
    double longitude() const { return longitude_; }

private:
    double latitude_ = 0;
    double longitude_ = 0;
};

// The corners of a map region.
class RViewPort {
public:
    RViewPort() = default;
    RViewPort(RLocation southwest, RLocation northeast) : southwest_(southwest), northeast_(northeast) {}
    const RLocation& southwest() const { return southwest_; }
    const RLocation& northeast() const { return northeast_; }

private:
    RLocation southwest_, northeast_;
};

// A place and the region around it.
class RGeolocation {
public:
    RGeolocation() = default;
    RGeolocation(RLocation location, RViewPort viewPort) : location_(location), viewPort_(viewPort) {}
    const RLocation& location() const { return location_; }
    const RViewPort& viewPort() const { return viewPort_; }

private:
    RLocation location_;
    RViewPort viewPort_;
};

class RMapAction final : public RAction {
public:
    explicit RMapAction(ZDRReader& reader);
    explicit RMapAction(std::optional<RGeolocation> geoLocation) : geoLocation_(geoLocation) {}
    const std::optional<RGeolocation>& geoLocation() const { return geoLocation_; }
    uint8_t actionType() const override { return kMap; }
    using RAction::trigger;
    // The location screen with an annotation at the location and a fixed span; nothing without a place.
    void trigger(std::optional<uint32_t> articleId,
                 const std::shared_ptr<platform::UINavigationController>& navigationController) const override;
    std::string description() const override;
    void writeToWriter(ZDRWriter& writer) const override;

    static constexpr double kLatitudeDelta = 0.004385;
    static constexpr double kLongitudeDelta = 0.004705;

private:
    std::optional<RGeolocation> geoLocation_;
};

class RPageAction final : public RAction {
public:
    explicit RPageAction(ZDRReader& reader);
    explicit RPageAction(RPagePtr page) : page_(std::move(page)) {}
    const RPagePtr& page() const { return page_; }
    uint8_t actionType() const override { return kPage; }
    using RAction::trigger;
    void trigger(std::optional<uint32_t> articleId,
                 const std::shared_ptr<platform::UINavigationController>& navigationController) const override;
    std::string description() const override;
    void writeToWriter(ZDRWriter& writer) const override;

private:
    RPagePtr page_;
};

class RTelephoneAction final : public RAction {
public:
    explicit RTelephoneAction(ZDRReader& reader);
    explicit RTelephoneAction(std::string number) : number_(std::move(number)) {}
    const std::string& number() const { return number_; }
    uint8_t actionType() const override { return kTelephone; }
    using RAction::trigger;
    // Asks "call_confirm" with the number, then calls it.
    void trigger(std::optional<uint32_t> articleId,
                 const std::shared_ptr<platform::UINavigationController>& navigationController) const override;
    // The confirmation's answer: index 1 opens the number.
    void alertViewDidDismissWithButtonIndex(int buttonIndex) const;
    std::string description() const override;
    void writeToWriter(ZDRWriter& writer) const override;

private:
    std::string number_;
};

class RURLAction final : public RAction {
public:
    explicit RURLAction(ZDRReader& reader);
    explicit RURLAction(std::string url) : url_(std::move(url)) {}
    const std::string& url() const { return url_; }
    uint8_t actionType() const override { return kURL; }
    using RAction::trigger;
    // Asks "open_confirm" with the address, then opens it.
    void trigger(std::optional<uint32_t> articleId,
                 const std::shared_ptr<platform::UINavigationController>& navigationController) const override;
    void alertViewDidDismissWithButtonIndex(int buttonIndex) const;
    std::string description() const override;
    void writeToWriter(ZDRWriter& writer) const override;

private:
    std::string url_;
};

class RActionFactory {
public:
    // Reads the type byte and the action of that type; none for a type outside 0 to 7 (only the type byte is
    // consumed). Raises the reader's exception at the end of the bytes or beyond the bounds.
    static RActionPtr createActionFromReader(ZDRReader& reader);
    // The same where an action must follow: an unknown type is a broken record.
    static RActionPtr readAction(ZDRReader& reader);
    static void writeAction(ZDRWriter& writer, const RAction& action);
};

// The scheme of an address, lower case: a letter, then letters, digits, "+", "-" or ".", up to the first ":".
// None when the text does not start with one (a relative reference, a leading blank, an empty scheme).
std::optional<std::string> addressScheme(std::string_view text);

// The address a call or web action opens for the text it holds: kept when it is an http, https, tel or mailto
// address, `prefix` and the text when it has no scheme (a host with a port counts as none), none when it has
// another scheme; characters that no address may hold are percent-escaped, valid escapes are kept.
std::optional<std::string> contentExternalURL(const std::string& text, const std::string& prefix);

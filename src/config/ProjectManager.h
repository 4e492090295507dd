#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include "config/ConfigHost.h"
#include "platform/Error.h"
#include "platform/Object.h"

struct _xmlNode;

namespace config {

// One part of a configured list position, as the project hooks see it.
struct ProjectSubPosition {
    platform::Value ident;  // the article's identifier, as the shop's part list compares it
    uint32_t number = 0;    // quantity
};

// What the project hooks need of the basket; the data layer's basket implements it.
class ProjectBasket {
public:
    virtual ~ProjectBasket() = default;
    virtual size_t positionCount() const = 0;
    // The parts of the position at `index` when it is a list position; none for any other position.
    virtual std::optional<std::vector<ProjectSubPosition>> listPositionParts(size_t index) const = 0;
    // Removes the position (lowers its articles' quantities and deletes its stored record).
    virtual void removeObjectFromPositionsAtIndex(size_t index) = 0;
};

inline constexpr const char* kSynchronizerErrorDomain = "ZDRSynchronizer";
inline constexpr const char* kSoapErrorDomain = "SOAP";

// The decisions that differ from customer to customer and are not data: error texts, the languages offered
// at first start, which basket positions may go to checkout, crash report identifiers. These are the generic
// answers; a customer build registers a subclass named "ProjectManagerImpl" that replaces some of them.
// Stateless apart from its host; called on the main thread.
class ProjectManager : public platform::Object {
public:
    ProjectManager() = default;

    // The hook object of the application: an instance of the registered class "ProjectManagerImpl" when
    // there is one, else of ProjectManager.
    static std::shared_ptr<ProjectManager> make(std::weak_ptr<ConfigHost> host);

    void setHost(std::weak_ptr<ConfigHost> host) { host_ = std::move(host); }

    virtual std::string passwordHashFromString(const std::string& password);
    // The details object of a SOAP fault's "detail" element; none generically.
    virtual std::shared_ptr<platform::Object> deserializeSoapFaultDetails(const _xmlNode* detail);
    // Crash reporting starts only when both identifiers are given.
    virtual std::optional<std::string> crashReportBetaIdentifier();
    virtual std::optional<std::string> crashReportLiveIdentifier();
    virtual int errorTypeFromAsyncLoaderError(const platform::Error* error);
    virtual std::string messageFromAsyncLoaderError(const platform::Error* error);
    virtual std::string titleFromAsyncLoaderError(const platform::Error* error);
    // True when the error is a SOAP fault whose "detail" is the exception named.
    virtual bool asyncLoaderError(const platform::Error* error, const std::string* exceptionName);
    // Removes the configured list positions that may not be ordered; returns how many.
    virtual unsigned removeInvalidPositionsFromBasket(ProjectBasket& basket);
    virtual std::string fallbackLanguage();
    virtual std::optional<std::string> fallbackShopConfig();

protected:
    std::shared_ptr<ConfigHost> host() const { return host_.lock(); }
    // The text of a key of the shared string table (the key itself when missing).
    static std::string localized(const std::string& key);
    // The first of `offered` equal to the device's language code, else "en".
    static std::string firstMatchingLanguage(const std::vector<std::string>& offered);
    // The fault string of a SOAP error, when it has one.
    static std::optional<std::string> soapFaultString(const platform::Error* error);

private:
    std::weak_ptr<ConfigHost> host_;
};

// A hook of the same kind: a factory of screens that asks its delegate for the root department. Nothing in
// the application asks it for anything yet.
class ControllerFactory;
class ControllerFactoryDelegate {
public:
    virtual ~ControllerFactoryDelegate() = default;
    virtual uint32_t rootDepartmentIdForControllerFactory(ControllerFactory& factory) = 0;
};

class ControllerFactory : public platform::Object {
public:
    ControllerFactory() = default;
    // An instance of the registered class "CustomControllerFactory" when there is one, else of this class.
    static std::shared_ptr<ControllerFactory> make(std::weak_ptr<ControllerFactoryDelegate> delegate);

    std::shared_ptr<ControllerFactoryDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<ControllerFactoryDelegate> delegate) { delegate_ = std::move(delegate); }

private:
    std::weak_ptr<ControllerFactoryDelegate> delegate_;
};

}  // namespace config

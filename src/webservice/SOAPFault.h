#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include "platform/Error.h"
#include "platform/Object.h"
#include "platform/Value.h"

struct _xmlNode;

namespace webservice {

// Error domain and code of a SOAP fault turned into an error.
inline constexpr const char* kSoapFaultErrorDomain = "SOAP";
inline constexpr long kSoapFaultErrorCode = -1;

// A SOAP fault from a reply body, SOAP 1.1 or 1.2. The detail is reduced to the name of its first element
// (the server's exception name, "authenticationException"); what more a project makes of the detail element
// comes from the details hook. A SOAP 1.2 Reason in several languages gives the Text of the application's
// language (else the first), one with a single Text its whole text.
class SOAPFault : public platform::Object {
public:
    // What a project makes of a fault's detail element (the project hooks' deserializeSoapFaultDetails);
    // none by default.
    using DetailsHook = std::function<std::shared_ptr<platform::Object>(const _xmlNode* detail)>;
    static void setDetailsHook(DetailsHook hook);

    // Reads a fault element. Never fails: unknown children are ignored, an element in no or another namespace
    // than the two SOAP envelope namespaces gives an empty record.
    static std::shared_ptr<SOAPFault> deserializeNode(const _xmlNode* fault);

    const std::optional<std::string>& faultcode() const { return faultcode_; }
    void setFaultcode(std::optional<std::string> v) { faultcode_ = std::move(v); }
    const std::optional<std::string>& faultstring() const { return faultstring_; }
    void setFaultstring(std::optional<std::string> v) { faultstring_ = std::move(v); }
    const std::optional<std::string>& faultactor() const { return faultactor_; }
    void setFaultactor(std::optional<std::string> v) { faultactor_ = std::move(v); }
    const std::optional<std::string>& detail() const { return detail_; }
    void setDetail(std::optional<std::string> v) { detail_ = std::move(v); }
    const std::shared_ptr<platform::Object>& details() const { return details_; }
    void setDetails(std::shared_ptr<platform::Object> v) { details_ = std::move(v); }

    // The reason without the server's exception prefix and stack trace.
    std::optional<std::string> simpleFaultString() const;
    // The same of any reason: every "System.Web.Services.Protocols.SoapException: " taken out, and the text cut
    // before its first "\n   at " or its first line that is a stack frame in the server's language ("   bei
    // Shop.Orders.Check(Order o)"), where such a server's stack trace begins.
    static std::string simpleFaultString(std::string reason);
    // A reason without the blanks around it: ASCII's white space and those of other scripts (a no-break space,
    // an ideographic space, a zero-width space or byte-order mark), which show as nothing just the same. A
    // reason of nothing else is empty.
    static std::string withoutBlanksAround(std::string_view reason);

    platform::Value valueForKey(std::string_view key) const override;

private:
    std::optional<std::string> faultcode_, faultstring_, faultactor_, detail_;
    std::shared_ptr<platform::Object> details_;
};

// The error of a fault: domain "SOAP", code -1, user info with "faultcode", "faultstring", "faultactor",
// "detail" and "details" for each value the fault holds (empty user info without a fault). The message is
// the fault string when there is one.
platform::ErrorPtr errorFromSOAPFault(const SOAPFault* fault);

// The local name of the first element child of `node`; none when it has no element child.
std::optional<std::string> deserializeDetailNode(const _xmlNode* node);

}  // namespace webservice

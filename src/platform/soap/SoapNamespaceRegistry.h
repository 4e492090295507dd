#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>
#include "platform/Mutex.h"

namespace platform {

// Namespace URIs that the SOAP runtime and the XML bindings share.
inline constexpr const char* kXmlSchemaNamespace = "http://www.w3.org/2001/XMLSchema";
inline constexpr const char* kXmlSchemaInstanceNamespace = "http://www.w3.org/2001/XMLSchema-instance";
inline constexpr const char* kWsdlSoapNamespace = "http://schemas.xmlsoap.org/wsdl/soap/";
inline constexpr const char* kWsdlNamespace = "http://schemas.xmlsoap.org/wsdl/";
inline constexpr const char* kSoap11EnvelopeNamespace = "http://schemas.xmlsoap.org/soap/envelope/";
inline constexpr const char* kSoap12EnvelopeNamespace = "http://www.w3.org/2003/05/soap-envelope";

// The process-wide table from a namespace URI to the standard prefix that names the classes of that
// namespace ("urn:com/quorvane/xml/types" -> "types"). Bindings fill it at start-up (or when a service
// is first used) and read it when they resolve an xsi:type: the prefix in the document is only a local
// alias, the URI it is bound to decides the class. Guarded by a mutex, so filling and reading from
// different threads is safe.
class SoapNamespaceRegistry {
public:
    static SoapNamespaceRegistry& shared();

    // Enters or replaces the prefix of `uri`. Entries keep the order of their first entry.
    void add(const std::string& uri, const std::string& prefix);
    // The standard prefix of `uri`, or none when the table does not hold it.
    std::optional<std::string> prefixForNamespace(std::string_view uri) const;
    // The URI whose standard prefix is `prefix` (the first entered), or none.
    std::optional<std::string> namespaceForPrefix(std::string_view prefix) const;
    size_t size() const;
    // The pairs (uri, prefix) in entry order.
    std::vector<std::pair<std::string, std::string>> entries() const;
    // Empties the table (tests).
    void clear();

private:
    mutable platform::Mutex mutex_;
    std::vector<std::pair<std::string, std::string>> entries_ SC_GUARDED_BY(mutex_);
};

}  // namespace platform

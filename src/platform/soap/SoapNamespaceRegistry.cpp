/*
 * Keeps one process-wide list of (URI, prefix) pairs and searches it from the front, in both
 * directions. The methods that touch the list hold the mutex for their whole body and hand results
 * out as copies, so nothing a caller keeps points into the list. URIs are unique in it, prefixes
 * need not be.
 */
#include "platform/soap/SoapNamespaceRegistry.h"
#include "platform/Mutex.h"

namespace platform {

SoapNamespaceRegistry& SoapNamespaceRegistry::shared() {
    static SoapNamespaceRegistry registry;
    return registry;
}

void SoapNamespaceRegistry::add(const std::string& uri, const std::string& prefix) {
    platform::MutexLock lock(mutex_);
    for (auto& entry : entries_) {
        if (entry.first == uri) {
            // Replacing in place keeps the position of the URI, which decides the answer of
            // namespaceForPrefix when two URIs share a prefix.
            entry.second = prefix;
            return;
        }
    }
    entries_.emplace_back(uri, prefix);
}

std::optional<std::string> SoapNamespaceRegistry::prefixForNamespace(std::string_view uri) const {
    platform::MutexLock lock(mutex_);
    for (const auto& entry : entries_)
        if (entry.first == uri) return entry.second;
    return std::nullopt;
}

std::optional<std::string> SoapNamespaceRegistry::namespaceForPrefix(std::string_view prefix) const {
    platform::MutexLock lock(mutex_);
    for (const auto& entry : entries_)
        if (entry.second == prefix) return entry.first;
    return std::nullopt;
}

size_t SoapNamespaceRegistry::size() const {
    platform::MutexLock lock(mutex_);
    return entries_.size();
}

std::vector<std::pair<std::string, std::string>> SoapNamespaceRegistry::entries() const {
    platform::MutexLock lock(mutex_);
    return entries_;
}

void SoapNamespaceRegistry::clear() {
    platform::MutexLock lock(mutex_);
    entries_.clear();
}

}  // namespace platform

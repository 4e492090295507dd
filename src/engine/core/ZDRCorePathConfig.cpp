/*
 * Turns domain, resource and store ids into file paths. The setters record a base directory per
 * domain, baseForDomain looks it up, and the builders for index, sync state, resource and store
 * paths extend it. Only the map access is locked: a builder works on its own copy of the base, so
 * a path built earlier does not follow a later change of directory. The code only composes
 * strings; it neither creates nor checks directories.
 */
#include "engine/core/ZDRCorePathConfig.h"
#include <mutex>
#include "platform/Directories.h"
#include "platform/Exception.h"

namespace {
// The cast decides the printed name: 4294967295 becomes "-1", while ids up to 2147483647 print
// unchanged. Files are found under these names, so printing the unsigned value would point to a
// different directory.
std::string sd(uint32_t id) { return std::to_string(int32_t(id)); }

std::string standardDirectoryPath(uint32_t number) {
    std::string path = platform::Directories::directory(number);
    // An empty answer is taken as an unknown number. setDirectory evaluates this before it calls
    // setDirectoryPath, so a failure leaves the domain's earlier base in place.
    if (path.empty())
        throw platform::Exception(platform::kInvalidArgumentException,
                                  "No standard directory with the number " + std::to_string(number));
    return path;
}
}  // namespace

ZDRCorePathConfig::ZDRCorePathConfig() : defaultDirectoryPath_(platform::Directories::cachesDirectory()) {}

void ZDRCorePathConfig::setDirectory(uint32_t standardDirectory, uint32_t domainId) {
    setDirectoryPath(standardDirectoryPath(standardDirectory), domainId);
}

void ZDRCorePathConfig::setDirectoryPath(std::string path, uint32_t domainId) {
    std::unique_lock lock(mutex_);
    paths_[domainId] = std::move(path);
}

std::string ZDRCorePathConfig::baseForDomain(uint32_t domainId) const {
    std::shared_lock lock(mutex_);
    auto it = paths_.find(domainId);
    // The copy is made while the shared lock is still held; a reference into the map could be
    // overwritten by a concurrent setDirectoryPath.
    return it == paths_.end() ? defaultDirectoryPath_ : it->second;
}

std::string ZDRCorePathConfig::appendPathComponent(const std::string& base, const std::string& component) {
    // Slashes are trimmed only at the seam: "/a/" and "//b/" give "/a/b/", and doubled slashes
    // inside either part survive. The loop below stops at one character so that a base of "/"
    // stays the root, giving "/b" for "b".
    size_t start = component.find_first_not_of('/');
    std::string tail = start == std::string::npos ? std::string() : component.substr(start);
    std::string head = base;
    while (head.size() > 1 && head.back() == '/') head.pop_back();
    // A component that is empty or all slashes yields the trimmed base; an empty base yields the
    // component without its leading slashes, a relative path.
    if (tail.empty()) return head;
    if (head.empty()) return tail;
    return head == "/" ? head + tail : head + "/" + tail;
}

std::string ZDRCorePathConfig::pathForDomain(uint32_t domainId, const std::string& component) const {
    return appendPathComponent(baseForDomain(domainId), component);
}

std::string ZDRCorePathConfig::indexPathForDomain(uint32_t domainId, uint32_t resourceId) const {
    // The leading slash is dropped by the join, so base "/c", domain 5 and resource 7 give
    // "/c/idx/5/7.idx".
    return pathForDomain(domainId, "/idx/" + sd(domainId) + "/" + sd(resourceId) + ".idx");
}

std::string ZDRCorePathConfig::tempIndexPathForDomain(uint32_t domainId, uint32_t resourceId) const {
    return indexPathForDomain(domainId, resourceId) + ".tmp";
}

std::string ZDRCorePathConfig::syncStatePathForDomain(uint32_t domainId) const {
    return pathForDomain(domainId, "/sync/" + sd(domainId) + "/state");
}

std::string ZDRCorePathConfig::resourcesDirPathInDirectory(uint32_t standardDirectory) const {
    return standardDirectoryPath(standardDirectory) + "//resources/";
}

std::string ZDRCorePathConfig::resourcesDirPathForDomain(uint32_t domainId) const {
    // Plain concatenation, unlike pathForDomain: base "/c" and domain 5 give "/c//resources/5".
    // Going through appendPathComponent would remove the doubled slash and change the stored path.
    return baseForDomain(domainId) + "//resources/" + sd(domainId);
}

std::string ZDRCorePathConfig::resourcesFilePathForDomain(uint32_t domainId, const std::string& filename) const {
    return resourcesDirPathForDomain(domainId) + "/" + filename;
}

std::string ZDRCorePathConfig::resourcesFilePathForDomainWithFormat(uint32_t domainId, const std::string& text) const {
    // The text is used as it stands, with no placeholders replaced here. A leading slash is
    // dropped, whereas resourcesFilePathForDomain would keep it as a second one.
    return appendPathComponent(resourcesDirPathForDomain(domainId), text);
}

std::string ZDRCorePathConfig::resourcesTempDirPathForDomain(uint32_t domainId) const {
    // The domain's configured base plays no part here; domains are told apart by the id alone.
    return platform::Directories::temporaryDirectory() + "//resources/" + sd(domainId);
}

std::string ZDRCorePathConfig::resourcesTempFilePathForDomain(uint32_t domainId, const std::string& text) const {
    return appendPathComponent(resourcesTempDirPathForDomain(domainId), text);
}

std::string ZDRCorePathConfig::storeDirPathForDomain(uint32_t domainId, uint32_t storeId) const {
    return resourcesDirPathForDomain(domainId) + "/" + sd(storeId);
}

std::string ZDRCorePathConfig::storeFilePathForDomain(uint32_t domainId, uint32_t storeId,
                                                      const std::string& filename) const {
    return storeDirPathForDomain(domainId, storeId) + "/" + filename;
}

std::string ZDRCorePathConfig::storeFilePathForDomainWithFormat(uint32_t domainId, uint32_t storeId,
                                                                const std::string& text) const {
    return appendPathComponent(storeDirPathForDomain(domainId, storeId), text);
}

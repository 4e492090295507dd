#pragma once
#include <cstdint>
#include <map>
#include <shared_mutex>
#include <string>

// Every directory and file path of the engine. Each domain has a base directory (a standard directory, an
// explicit path, or the caches directory by default); the stores, the sync and the search build their paths
// from it. Domain, store and resource ids are printed as signed decimal numbers (the internal ids, all bits
// set, read -1).
//
// Paths made with "/resources" carry a doubled slash after the base ("<base>//resources/<d>"), which the file
// system reads as one; the stored files are found under these exact paths, so they stay as they are. Joining
// as a path component drops leading slashes of the joined text.
//
// Directories are set on the main thread while store threads read paths: the map is guarded.
class ZDRCorePathConfig {
public:
    // Default directory: the platform's caches directory.
    ZDRCorePathConfig();
    explicit ZDRCorePathConfig(std::string defaultDirectoryPath) : defaultDirectoryPath_(std::move(defaultDirectoryPath)) {}

    // The platform's directory for a standard-directory number becomes the domain's base. A number that
    // names no directory raises an Exception (NSInvalidArgumentException).
    void setDirectory(uint32_t standardDirectory, uint32_t domainId);
    // The path becomes the domain's base, replacing an earlier one.
    void setDirectoryPath(std::string path, uint32_t domainId);

    // The domain's base directory (the default directory when it has none).
    std::string baseForDomain(uint32_t domainId) const;
    const std::string& defaultDirectoryPath() const { return defaultDirectoryPath_; }

    // base joined with the text: pathForDomain:format: and pathForDomain:filename:.
    std::string pathForDomain(uint32_t domainId, const std::string& component) const;
    // "<base>/idx/<d>/<r>.idx"
    std::string indexPathForDomain(uint32_t domainId, uint32_t resourceId) const;
    // "<base>/idx/<d>/<r>.idx.tmp"
    std::string tempIndexPathForDomain(uint32_t domainId, uint32_t resourceId) const;
    // "<base>/sync/<d>/state"
    std::string syncStatePathForDomain(uint32_t domainId) const;
    // "<dir>//resources/" for a standard-directory number (Exception when it names none).
    std::string resourcesDirPathInDirectory(uint32_t standardDirectory) const;
    // "<base>//resources/<d>"
    std::string resourcesDirPathForDomain(uint32_t domainId) const;
    // the resources directory, "/", the name
    std::string resourcesFilePathForDomain(uint32_t domainId, const std::string& filename) const;
    // the resources directory joined with the (formatted) text
    std::string resourcesFilePathForDomainWithFormat(uint32_t domainId, const std::string& text) const;
    // "<tmp>//resources/<d>"
    std::string resourcesTempDirPathForDomain(uint32_t domainId) const;
    // the temporary resources directory joined with the (formatted) text
    std::string resourcesTempFilePathForDomain(uint32_t domainId, const std::string& text) const;
    // "<base>//resources/<d>/<s>"
    std::string storeDirPathForDomain(uint32_t domainId, uint32_t storeId) const;
    // the store directory, "/", the name
    std::string storeFilePathForDomain(uint32_t domainId, uint32_t storeId, const std::string& filename) const;
    // the store directory joined with the (formatted) text
    std::string storeFilePathForDomainWithFormat(uint32_t domainId, uint32_t storeId, const std::string& text) const;

    // Joining as a path component: no doubled slash at the seam, leading slashes of the component dropped.
    static std::string appendPathComponent(const std::string& base, const std::string& component);

private:
    mutable std::shared_mutex mutex_;
    std::map<uint32_t, std::string> paths_;
    const std::string defaultDirectoryPath_;
};

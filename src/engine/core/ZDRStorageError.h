#pragma once
#include <string>
#include "platform/Error.h"

// The storage's error domain. Every store reports its failures with it.
inline constexpr const char* kZDRStorageErrorDomain = "ZDRStorageError";

enum ZDRStorageErrorCode : long {
    // The object, the resource's configuration or the stored file is missing.
    kZDRStorageErrorNotFound = 100000,
    // A stored object could not be decrypted with the resource's or the command's key.
    kZDRStorageErrorDecryptionFailed = 100010,
    // Any other failure of a store, with a message that names it.
    kZDRStorageErrorFailure = 100100,
};

inline platform::ErrorPtr makeStorageError(long code, std::string message) {
    return platform::makeError(kZDRStorageErrorDomain, code, std::move(message));
}

// Whether `error` says the store holds no such object (a record a sync took out, a file never fetched); any other
// failure says nothing of what is stored.
inline bool isStorageNotFound(const platform::ErrorPtr& error) {
    return error && error->domain() == kZDRStorageErrorDomain && error->code() == kZDRStorageErrorNotFound;
}

// A failure of a store (100100) with a message that names it.
inline platform::ErrorPtr storageFailure(std::string message) {
    return makeStorageError(kZDRStorageErrorFailure, std::move(message));
}

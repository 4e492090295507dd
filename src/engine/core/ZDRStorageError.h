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
    // Not a failure of its own but the cause a failure for want of space on the device carries (ENOSPC, EDQUOT),
    // whatever failed (a store's write, a sync's large object): the code and message of the failure stay as
    // they were, and whoever tells the user can say "disk full" in the user's words (isDiskFull).
    kZDRStorageErrorDiskFull = 100200,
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

// The cause a failure for want of space carries; `what` names what could not be written (for the log).
inline platform::ErrorPtr diskFullCause(std::string what) {
    return makeStorageError(kZDRStorageErrorDiskFull, std::move(what));
}

// A failure of a store that the disk had no room for: the failure above with diskFullCause as its cause.
inline platform::ErrorPtr storageFailure(std::string message, bool diskFull) {
    if (!diskFull) return storageFailure(std::move(message));
    return platform::makeError(kZDRStorageErrorDomain, kZDRStorageErrorFailure, message, {}, diskFullCause(message));
}

// Whether `error`, or an error it was caused by, failed for want of space on the device.
inline bool isDiskFull(const platform::ErrorPtr& error) {
    for (const platform::Error* e = error.get(); e; e = e->underlying().get())
        if (e->domain() == kZDRStorageErrorDomain && e->code() == kZDRStorageErrorDiskFull) return true;
    return false;
}

#pragma once
#include <cstddef>
#include <optional>
#include <string>

// Where a served object writes its bytes (the answer's body).
class ZDRHTTPOutput {
public:
    virtual ~ZDRHTTPOutput() = default;
    // Copies the bytes.
    virtual void write(const void* bytes, size_t length) = 0;
    // Bytes that the object itself holds and never changes: the server sends them from the object, which
    // it keeps until they are sent, without a copy. An object's stored bytes go out this way.
    virtual void writeHeld(const void* bytes, size_t length) { write(bytes, length); }
};

// A stored object that the local HTTP server can serve (images, external resources).
class ZDRHTTPServable {
public:
    virtual ~ZDRHTTPServable() = default;
    // The MIME type of the object's bytes (the key's identifier may help), or none when it cannot be told.
    virtual std::optional<std::string> mimeTypeWithIdentifier(const std::string& identifier) const = 0;
    virtual void writeHTTPData(ZDRHTTPOutput& output) const = 0;
};

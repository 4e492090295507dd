#pragma once
#include <cstddef>
#include <optional>
#include <string>

// Where a served object writes its bytes (the answer's body).
class ZDRHTTPOutput {
public:
    virtual ~ZDRHTTPOutput() = default;
    virtual void write(const void* bytes, size_t length) = 0;
};

// A stored object that the local HTTP server can serve (images, external resources).
class ZDRHTTPServable {
public:
    virtual ~ZDRHTTPServable() = default;
    // The MIME type of the object's bytes (the key's identifier may help), or none when it cannot be told.
    virtual std::optional<std::string> mimeTypeWithIdentifier(const std::string& identifier) const = 0;
    virtual void writeHTTPData(ZDRHTTPOutput& output) const = 0;
};

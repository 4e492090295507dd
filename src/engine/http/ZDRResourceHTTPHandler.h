#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include "engine/http/ZDRHTTPServer.h"
#include "engine/http/ZDRHTTPStorage.h"

// Serves stored objects at "/resources/<domain>/<resource>/<key>" (the key may hold "/"), with the MIME type
// that the object names, to GET and HEAD (the header alone); other methods get 405. The context is the
// ZDRHTTPStorage.
//
// A key that is not stored is looked for where the storage facade would look: the key's default variant,
// then the resource's fallback resource (and its fallbacks in turn), each from the stores alone. The
// engine's internal resource and domain (-1) are never served: 404, whether a name exists there or not.
// The answer's body goes out from the loaded object's own bytes as the client takes them (see
// ZDRHTTPOutput::writeHeld), not from a copy built first.
//
// Only what is stored is served (the storage is asked never to fetch). The key reaches the storage as a key
// of the resource's key class, never as a path: a key that does not parse as one, holds a "." or ".."
// segment, a backslash or control bytes, or names a 32-bit id in a form other than its plain decimal, is
// answered 404 without asking the storage.
class ZDRResourceHTTPHandler : public ZDRHTTPHandler {
public:
    using ZDRHTTPHandler::ZDRHTTPHandler;

    static ZDRHTTPHandlerClass handlerClass();
    // At least 5 "/"-separated parts with "resources" second, whatever the method.
    static bool canHandleRequest(const ZDRHTTPRequest& request);

    void startResponse() override;

    // The parts of a resource path, decoded; none when it is not one that the handler serves.
    struct Address {
        uint32_t domainId;
        uint32_t resourceId;
        std::string key;
    };
    static std::optional<Address> parseAddress(const std::string& path);
    static std::optional<std::string> percentDecode(std::string_view text);

private:
    void load(const ZDRResourcePtr& resource, uint32_t domainId, const ZDRIdentPtr& key, int fallbacks);
    void answer(const std::shared_ptr<ZDRSerializable>& object, const platform::ErrorPtr& error, uint32_t resourceId,
                const std::string& identifier);
    void fail(unsigned status, const std::string& title, const std::string& message,
              const std::string& extraHeaders = {});

    std::atomic<bool> answered_{false};
};

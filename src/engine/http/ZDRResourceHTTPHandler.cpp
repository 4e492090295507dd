#include "engine/http/ZDRResourceHTTPHandler.h"
#include <charconv>
#include "engine/http/ZDRHTTPServable.h"
#include "foundation/ZDRSerializable.h"
#include "platform/Log.h"

namespace {

constexpr long kNotFound = 100000;

std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    while (true) {
        size_t at = text.find(separator);
        parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos) return parts;
        text.remove_prefix(at + 1);
    }
}

// A domain or resource id: decimal, or the negative form of the engine's internal ids ("-1").
std::optional<uint32_t> parseId(std::string_view text) {
    bool negative = !text.empty() && text.front() == '-';
    if (negative) text.remove_prefix(1);
    if (text.empty() || text.size() > 10) return std::nullopt;
    uint64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    if (negative ? value > 0x80000000ull : value > 0xFFFFFFFFull) return std::nullopt;
    return negative ? uint32_t(-int64_t(value)) : uint32_t(value);
}

bool isSafeKey(std::string_view key) {
    if (key.empty()) return false;
    for (char c : key)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F || c == '\\') return false;
    for (std::string_view segment : split(key, '/'))
        if (segment == "." || segment == "..") return false;
    return true;
}

// The key of the resource's class for the text, or none when the text is not a key of that class as the
// stores know it.
ZDRIdentPtr keyFor(const ZDRResource& resource, const std::string& text) {
    ZDRIdentPtr key = resource.keyClazz().withIdentifier(text);
    if (!key) return nullptr;
    if (auto* k = dynamic_cast<const ZDRIdent32*>(key.get())) {
        if (std::to_string(k->id32()) != text) return nullptr;
    } else if (auto* k = dynamic_cast<const ZDRIdent32WithArgs*>(key.get())) {
        std::string id = std::to_string(k->id32());
        if (text.compare(0, id.size(), id) != 0) return nullptr;
    } else if (auto* k = dynamic_cast<const ZDRIdentByteArray*>(key.get())) {
        if (k->data().empty()) return nullptr;
    }
    return key;
}

class StringOutput : public ZDRHTTPOutput {
public:
    void write(const void* bytes, size_t length) override { text.append(static_cast<const char*>(bytes), length); }
    std::string text;
};

}  // namespace

ZDRHTTPHandlerClass ZDRResourceHTTPHandler::handlerClass() {
    return ZDRHTTPHandlerClass{"ZDRResourceHTTPHandler", &ZDRResourceHTTPHandler::canHandleRequest,
                               [](std::shared_ptr<void> context, ZDRHTTPRequest request,
                                  std::shared_ptr<ZDRHTTPConnection> connection, std::weak_ptr<ZDRHTTPServer> server) {
                                   return std::make_shared<ZDRResourceHTTPHandler>(std::move(context), std::move(request),
                                                                                   std::move(connection), std::move(server));
                               }};
}

bool ZDRResourceHTTPHandler::canHandleRequest(const ZDRHTTPRequest& request) {
    auto parts = split(request.target, '/');
    return parts.size() >= 5 && parts[1] == "resources";
}

std::optional<std::string> ZDRResourceHTTPHandler::percentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        if (i + 2 >= text.size()) return std::nullopt;
        unsigned value = 0;
        auto [end, ec] = std::from_chars(text.data() + i + 1, text.data() + i + 3, value, 16);
        if (ec != std::errc() || end != text.data() + i + 3) return std::nullopt;
        out += char(value);
        i += 2;
    }
    return out;
}

std::optional<ZDRResourceHTTPHandler::Address> ZDRResourceHTTPHandler::parseAddress(const std::string& path) {
    // "/resources/<domain>/<resource>/<key>", the key being everything after the fourth "/".
    auto parts = split(path, '/');
    if (parts.size() < 5 || !parts[0].empty() || parts[1] != "resources") return std::nullopt;
    auto domainText = percentDecode(parts[2]);
    auto resourceText = percentDecode(parts[3]);
    if (!domainText || !resourceText) return std::nullopt;
    auto domain = parseId(*domainText);
    auto resource = parseId(*resourceText);
    size_t keyStart = parts[1].size() + parts[2].size() + parts[3].size() + 4;
    auto key = percentDecode(std::string_view(path).substr(keyStart));
    if (!domain || !resource || !key || !isSafeKey(*key)) return std::nullopt;
    return Address{*domain, *resource, std::move(*key)};
}

void ZDRResourceHTTPHandler::fail(unsigned status, const std::string& title, const std::string& message) {
    if (answered_.exchange(true)) return;
    auto self = shared_from_this();
    if (auto server = this->server()) {
        server->closeHandlerWithErrorResponse(self, status, title, message);
    } else if (auto connection = fileHandle()) {
        ZDRHTTPServer::sendErrorResponse(*connection, status, title, message);
        endResponse();
    }
}

void ZDRResourceHTTPHandler::startResponse() {
    const std::string notFound = "The requested resource URL " + request().target + " was not found on this server.";
    auto storage = std::static_pointer_cast<ZDRHTTPStorage>(context());
    auto address = parseAddress(request().path);
    ZDRResourcePtr resource = address && storage ? storage->resourceForId(address->resourceId) : nullptr;
    ZDRIdentPtr key = resource ? keyFor(*resource, address->key) : nullptr;
    if (!key) {
        fail(404, "404 Not Found", notFound);
        return;
    }
    std::weak_ptr<ZDRHTTPHandler> weak = shared_from_this();
    uint32_t resourceId = address->resourceId;
    std::string identifier = key->identifier();
    storage->loadStoredInstance(resourceId, address->domainId, key,
                                [weak, resourceId, identifier](std::shared_ptr<ZDRSerializable> object, platform::ErrorPtr error) {
                                    if (auto handler = std::static_pointer_cast<ZDRResourceHTTPHandler>(weak.lock()))
                                        handler->answer(object, error, resourceId, identifier);
                                });
}

void ZDRResourceHTTPHandler::answer(const std::shared_ptr<ZDRSerializable>& object, const platform::ErrorPtr& error,
                                    uint32_t resourceId, const std::string& identifier) {
    const std::string& url = request().target;
    const std::string& path = request().path;
    if (error || !object) {
        if (!error || error->code() == kNotFound) {
            fail(404, "404 Not Found", "The requested resource URL " + url + " was not found on this server.");
        } else if (error->hasMessage()) {
            fail(500, "500 Internal Server Error", "Resource at URL " + path + " cannot be loaded (" + error->message() + ").");
        } else {
            fail(500, "500 Internal Server Error", "Resource at URL " + path + " cannot be loaded.");
        }
        return;
    }
    auto servable = std::dynamic_pointer_cast<ZDRHTTPServable>(object);
    if (!servable) {
        fail(501, "501 Not Implemented", "Resource " + std::to_string(int32_t(resourceId)) + " cannot be served.");
        return;
    }
    auto mime = servable->mimeTypeWithIdentifier(identifier);
    // A type with line breaks or other control bytes would let the object's data shape the answer's header.
    bool usable = mime && !mime->empty() &&
                  std::none_of(mime->begin(), mime->end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
    if (!usable) {
        fail(500, "500 Internal Server Error", "MIME type of resource at URL " + path + " cannot be determined.");
        return;
    }
    if (answered_.exchange(true)) return;
    StringOutput body;
    servable->writeHTTPData(body);
    auto self = shared_from_this();
    if (auto connection = fileHandle()) {
        connection->write("HTTP/1.1 200 OK\r\nContent-Type: " + *mime + "\r\nContent-Length: " + std::to_string(body.text.size()) +
                          "\r\nConnection: close\r\n\r\n");
        connection->write(body.text);
    }
    if (auto server = this->server()) server->closeHandler(self);
    else endResponse();
}

#include "engine/http/ZDRResourceHTTPHandler.h"
#include <charconv>
#include "engine/http/ZDRHTTPServable.h"
#include "foundation/ZDRSerializable.h"
#include "platform/Exception.h"
#include "platform/Log.h"

namespace {

constexpr long kNotFound = 100000;
constexpr uint32_t kInternalId = UINT32_MAX;  // resource -1 and domain -1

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

// Collects an answer's pieces as the object writes them: copies of what it writes, references to what it
// holds (kept alive by `owner`). Nothing is sent before the whole length is known.
class ChunkOutput : public ZDRHTTPOutput {
public:
    explicit ChunkOutput(std::shared_ptr<const void> owner) : owner_(std::move(owner)) {}
    void write(const void* bytes, size_t length) override {
        if (length == 0) return;
        pieces_.push_back({std::string(static_cast<const char*>(bytes), length), nullptr, 0});
        total_ += length;
    }
    void writeHeld(const void* bytes, size_t length) override {
        if (length == 0) return;
        pieces_.push_back({{}, static_cast<const char*>(bytes), length});
        total_ += length;
    }
    size_t total() const { return total_; }
    void sendTo(ZDRHTTPConnection& connection) const {
        for (const auto& p : pieces_) {
            if (p.held) connection.writeHeld(owner_, p.held, p.length);
            else connection.write(p.own);
        }
    }

private:
    struct Piece {
        std::string own;
        const char* held;
        size_t length;
    };
    std::shared_ptr<const void> owner_;
    std::vector<Piece> pieces_;
    size_t total_ = 0;
};

// The next place to look for a missing object, as the storage facade looks: the default variant of the
// key, else the fallback resource with its key. None when there is none.
std::optional<std::pair<ZDRResourcePtr, ZDRIdentPtr>> fallbackFor(const ZDRResourcePtr& resource, const ZDRIdentPtr& key) {
    try {
        if (resource->hasVariantFallbackForKey(*key))
            if (auto variant = resource->variantFallbackForKey(*key)) return std::make_pair(resource, variant);
        if (resource->hasResourceFallback())
            if (auto fallbackKey = resource->resourceFallbackKeyForKey(key))
                return std::make_pair(ZDRResourcePtr(resource->fallbackResource()), fallbackKey);
    } catch (const platform::Exception& e) {
        SC_LOG_ERR(std::string("HTTPServer: no fallback: ") + e.what());
    }
    return std::nullopt;
}

// Fallback chains are short in any real resource table; a longer one is a loop.
constexpr int kMaxFallbacks = 8;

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
    // The parsed path: an absolute-form target ("http://127.0.0.1:<port>/resources/...") names the same one.
    auto parts = split(request.path, '/');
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

void ZDRResourceHTTPHandler::fail(unsigned status, const std::string& title, const std::string& message,
                                  const std::string& extraHeaders) {
    if (answered_.exchange(true)) return;
    auto self = shared_from_this();
    if (auto server = this->server()) {
        server->closeHandlerWithErrorResponse(self, status, title, message, extraHeaders);
    } else if (auto connection = fileHandle()) {
        ZDRHTTPServer::sendErrorResponse(*connection, status, title, message, !request().isHead(), extraHeaders);
        endResponse();
    }
}

void ZDRResourceHTTPHandler::startResponse() {
    const std::string notFound = "The requested resource URL " + request().target + " was not found on this server.";
    const std::string& method = request().method;
    if (method != "GET" && method != "HEAD") {
        fail(405, "405 Method Not Allowed", "The method " + method + " is not allowed for " + request().target + ".",
             "Allow: GET, HEAD\r\n");
        return;
    }
    auto storage = std::static_pointer_cast<ZDRHTTPStorage>(context());
    auto address = parseAddress(request().path);
    // The engine's internal resource and domain hold its own named objects: never served, and a client
    // cannot tell whether a name exists there.
    if (address && (address->resourceId == kInternalId || address->domainId == kInternalId)) address.reset();
    ZDRResourcePtr resource = address && storage ? storage->resourceForId(address->resourceId) : nullptr;
    ZDRIdentPtr key = resource ? keyFor(*resource, address->key) : nullptr;
    if (!key) {
        fail(404, "404 Not Found", notFound);
        return;
    }
    load(resource, address->domainId, key, 0);
}

void ZDRResourceHTTPHandler::load(const ZDRResourcePtr& resource, uint32_t domainId, const ZDRIdentPtr& key, int fallbacks) {
    auto storage = std::static_pointer_cast<ZDRHTTPStorage>(context());
    // A domain the engine does not keep, or a resource that is not the domain's (a fallback's too), holds
    // nothing: looking there would make the store it names.
    if (!storage->holdsResourceInDomain(resource->id(), domainId)) {
        answer(nullptr, nullptr, resource->id(), key->identifier());
        return;
    }
    std::weak_ptr<ZDRHTTPHandler> weak = shared_from_this();
    auto taken = std::make_shared<std::atomic<bool>>(false);  // the first delivery of this load counts
    storage->loadStoredInstance(
        resource->id(), domainId, key,
        [weak, resource, domainId, key, fallbacks, taken](std::shared_ptr<ZDRSerializable> object, platform::ErrorPtr error) {
            auto handler = std::static_pointer_cast<ZDRResourceHTTPHandler>(weak.lock());
            if (!handler || taken->exchange(true)) return;
            // Not stored: the default variant or the fallback resource may hold it, as a load through the
            // facade would find (from the stores alone).
            bool missing = !object && (!error || error->code() == kNotFound);
            if (missing && fallbacks < kMaxFallbacks) {
                if (auto next = fallbackFor(resource, key)) {
                    handler->load(next->first, domainId, next->second, fallbacks + 1);
                    return;
                }
            }
            handler->answer(object, error, resource->id(), key->identifier());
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
    // The object's bytes go out from the object itself as the client takes them; only what it writes as
    // copies is copied.
    ChunkOutput body(object);
    servable->writeHTTPData(body);
    auto self = shared_from_this();
    if (auto connection = fileHandle()) {
        connection->write("HTTP/1.1 200 OK\r\nContent-Type: " + *mime + "\r\nContent-Length: " + std::to_string(body.total()) +
                          "\r\nConnection: close\r\n\r\n");
        if (!request().isHead()) body.sendTo(*connection);
    }
    if (auto server = this->server()) server->closeHandler(self);
    else endResponse();
}

#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include "platform/Object.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/UIImage.h"

namespace config {

// What the configured elements and views ask of a data object beyond key-value reading. The data objects are
// the model's aggregates, which lie in a higher library: they implement this interface next to
// platform::Object, and the configured views find it with a dynamic cast. An object without it is still
// drawn from its key paths; it just has no identity of its own (the dispatcher then keys it by its address),
// takes no icon size, gives no price lines and has no basket icon to refresh.
//
// The aggregates have methods of their own named like some of these (a position's quantity step, an article
// position's copy with another quantity); the names that would clash carry the "configured" prefix here.
class ConfiguredDataObject {
public:
    virtual ~ConfiguredDataObject() = default;

    // The object's identity (its record key as text); objects with the same identity share a cell state.
    virtual std::string configuredIdent() const = 0;
    // The size in which the object's icon is requested.
    virtual void setSize(platform::CGSize) {}
    // The price line texts of the key path; none when the object has no price lines.
    virtual std::optional<std::vector<std::string>> priceLinesWithKeyPath(const std::string&) { return std::nullopt; }
    // Marks the basket icon key for recomputation.
    virtual void setNeedsCartIconRefresh() {}
    // The type of an article property: 0 boolean, 2 text, 3 integer, other none (-1 when unknown).
    virtual int typeForPropertyKey(const std::string&) const { return -1; }
    // The quantity step of the article's basket quantities, when the object is an article.
    virtual std::optional<uint32_t> configuredQuantityStep() const { return std::nullopt; }
    // A new basket position for the object with the quantity; none when the object makes no positions.
    virtual std::shared_ptr<platform::Object> configuredPositionWithNumber(uint32_t) { return nullptr; }
};

// A value that carries an image (an image record, an object with an image): what an image element shows when
// its key path leads to it.
class ConfiguredImageHolder {
public:
    virtual ~ConfiguredImageHolder() = default;
    virtual platform::UIImagePtr configuredImage() const = 0;
};

// The identity the dispatcher keys an object by: its own, or its address when it has none.
std::string configuredIdentOf(const platform::Object& object);

// Key-value reading that never throws: a key path that names no property reads as none, and is logged once
// per class and path, so that a typo in the configuration costs one element, not the screen.
platform::Value configuredValue(const platform::Object* object, const std::string& keyPath);

}  // namespace config

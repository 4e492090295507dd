#pragma once
#include <memory>
#include <string>
#include <string_view>
#include "platform/Value.h"

namespace platform {

// Root of the classes that need run-time features: a class name, creation by name (ClassRegistry) and
// key-value reading.
class Object : public std::enable_shared_from_this<Object> {
public:
    // Each tells the installed lifetime hooks, if any (see ObjectLifetimeHooks).
    Object() noexcept;
    Object(const Object& other) noexcept;
    Object& operator=(const Object&) noexcept = default;
    virtual ~Object();

    // The class name without namespace qualifiers ("ZDRIdent", "AggregateArticle"); taken from the run-time
    // type, so subclasses need not repeat it.
    virtual std::string className() const;

    // Key-value reading. Subclasses answer their keys and hand anything else to their base; the root raises
    // an Exception named kUnknownKeyException.
    virtual Value valueForKey(std::string_view key) const;

    // Dotted key path ("article.price.value"): each step reads a key of the object (or of a dictionary value)
    // reached so far; a none value part-way gives none; a step into something that is neither an object nor
    // a dictionary is an unknown key.
    Value valueForKeyPath(std::string_view path) const;

    // True when the exception is the unknown-key error of key-value reading.
    static bool isUnknownKey(const std::exception& e);

protected:
    [[noreturn]] void unknownKey(std::string_view key) const;
};

// What the developers' allocation tracker hears of objects: each object as its construction begins (its own
// class is not made yet, so className() still answers "Object") and as its base part is destroyed (the classes
// above it are gone). None is installed unless a build of the tracker installs them; then the cost of an object is
// one atomic read more. The functions run on the thread that makes or destroys the object.
struct ObjectLifetimeHooks {
    void (*made)(const Object& object);
    void (*destroyed)(const Object& object);
};
// Installs the hooks (none: removes them); they must stay valid while installed.
void setObjectLifetimeHooks(const ObjectLifetimeHooks* hooks) noexcept;

// Demangled type name without namespaces, for className().
std::string demangledClassName(const std::type_info& type);

}  // namespace platform

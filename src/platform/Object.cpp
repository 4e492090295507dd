/*
 * Gives objects their run-time class name, reads values by key and dotted path, and reports
 * construction and destruction to optional hooks. valueForKeyPath asks valueForKey for each step
 * into an object; the root's version raises the unknown-key exception through unknownKey, and
 * isUnknownKey recognises it by name. The hooks sit behind one atomic pointer that the
 * constructors and the destructor load on each run.
 */
#include "platform/Object.h"
#include <cxxabi.h>
#include <atomic>
#include <cstdlib>
#include <typeinfo>
#include "platform/Exception.h"

namespace platform {

std::string demangledClassName(const std::type_info& type) {
    int status = 0;
    char* raw = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string name = (status == 0 && raw) ? raw : type.name();
    // __cxa_demangle allocates with malloc, so its result is freed by hand after the copy;
    // free(nullptr) does nothing when demangling failed.
    std::free(raw);
    // Strip namespace qualifiers outside template arguments.
    int depth = 0;
    size_t start = 0;
    // For "platform::Box<std::string>" the colons at 8 set start to 10, those inside the angle
    // brackets are passed over at depth 1, and "Box<std::string>" is left.
    for (size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '<') ++depth;
        else if (name[i] == '>') --depth;
        else if (depth == 0 && name[i] == ':' && i + 1 < name.size() && name[i + 1] == ':') start = i + 2;
    }
    return name.substr(start);
}

namespace {
std::atomic<const ObjectLifetimeHooks*> installedHooks{nullptr};
}

void setObjectLifetimeHooks(const ObjectLifetimeHooks* hooks) noexcept { installedHooks.store(hooks); }

Object::Object() noexcept {
    if (auto hooks = installedHooks.load(std::memory_order_acquire)) hooks->made(*this);
}

// A copy is an object of its own: it is reported as made and shares no owner with its source.
Object::Object(const Object&) noexcept : std::enable_shared_from_this<Object>() {
    if (auto hooks = installedHooks.load(std::memory_order_acquire)) hooks->made(*this);
}

Object::~Object() {
    if (auto hooks = installedHooks.load(std::memory_order_acquire)) hooks->destroyed(*this);
}

std::string Object::className() const { return demangledClassName(typeid(*this)); }

void Object::unknownKey(std::string_view key) const {
    throw Exception(kUnknownKeyException,
                    "[<" + className() + "> valueForUndefinedKey:]: this class is not key value coding-compliant "
                    "for the key " + std::string(key) + ".");
}

Value Object::valueForKey(std::string_view key) const { unknownKey(key); }

Value Object::valueForKeyPath(std::string_view path) const {
    size_t dot = path.find('.');
    // Without a dot, npos makes substr() take the whole path, and the loop below is skipped.
    Value current = valueForKey(path.substr(0, dot));
    while (dot != std::string_view::npos) {
        path = path.substr(dot + 1);
        dot = path.find('.');
        std::string_view key = path.substr(0, dot);
        if (current.isNone()) return current;
        if (current.isObject()) {
            current = current.object()->valueForKey(key);
        } else if (current.isDictionary()) {
            current = Value(current[key]);  // copy first: the result aliases the value it replaces
        } else {
            throw Exception(kUnknownKeyException, "value " + current.debugDescription() +
                                                      " is not key value coding-compliant for the key " +
                                                      std::string(key) + ".");
        }
    }
    return current;
}

bool Object::isUnknownKey(const std::exception& e) {
    auto* ex = dynamic_cast<const Exception*>(&e);
    return ex && ex->name() == kUnknownKeyException;
}

}  // namespace platform

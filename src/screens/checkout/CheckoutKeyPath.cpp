/*
 * Reads, writes and compares values that rows address by a target and a key path. A std::exception
 * thrown on the way is logged and becomes an empty value or false, so a bad path does not unwind
 * the caller.
 */
#include "screens/checkout/CheckoutKeyPath.h"
#include <exception>
#include "platform/KeyValueObserving.h"
#include "platform/Log.h"
#include "platform/Object.h"

namespace CheckoutKeyPath {

namespace {

std::string describe(const platform::Value& target) {
    return target.isObject() && target.object() ? target.object()->className() : std::string("no object");
}

}  // namespace

platform::Value read(const platform::Value& target, const std::string& keyPath) {
    // Comes before the object check, so a plain value or none can be its own result.
    if (keyPath.empty()) return target;
    if (!target.isObject() || !target.object()) {
        // A target of none reads as empty without a log entry.
        if (!target.isNone()) SC_LOG_ERR("form row: cannot read \"" + keyPath + "\" of " + target.debugDescription());
        return {};
    }
    try {
        return target.object()->valueForKeyPath(keyPath);
    } catch (const std::exception& e) {
        SC_LOG_ERR("form row: " + describe(target) + " has no value at \"" + keyPath + "\" (" + e.what() + ")");
        return {};
    }
}

bool write(const platform::Value& target, const std::string& keyPath, const platform::Value& value) {
    // A null object casts to null too, so it is refused below.
    auto* observable = target.isObject() ? dynamic_cast<platform::KeyValueObservable*>(target.object().get()) : nullptr;
    if (!observable) {
        SC_LOG_ERR("form row: " + describe(target) + " cannot be written at \"" + keyPath + "\"");
        return false;
    }
    try {
        observable->setValueForKeyPath(value, keyPath);
        return true;
    } catch (const std::exception& e) {
        SC_LOG_ERR("form row: " + describe(target) + " cannot be written at \"" + keyPath + "\" (" + e.what() + ")");
        return false;
    }
}

bool same(const platform::Value& a, const platform::Value& b) {
    // Objects match by identity: two instances with equal contents differ.
    if (a.isObject() || b.isObject()) return a.isObject() && b.isObject() && a.object() == b.object();
    return a == b;
}

}  // namespace CheckoutKeyPath

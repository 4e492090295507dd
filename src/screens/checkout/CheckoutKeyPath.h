#pragma once
#include <string>
#include "platform/Value.h"

// Reading and writing the values that form rows are bound to: a target (an object, or for a row without a key path
// the value itself) and a key path into it. Key paths come from row records, so a path the target does not know
// is a clear error in the log (naming the class and the path) and reads as none, never an exception that
// leaves the form. Writing needs a target that writes by key path (platform::KeyValueObservable). Main thread
// only.
namespace CheckoutKeyPath {

// The value at the key path of the target; the target itself for an empty path; none when the path is unknown
// or the target is no object.
platform::Value read(const platform::Value& target, const std::string& keyPath);
// Writes the value at the key path; false (with the error logged) when the target cannot take it.
bool write(const platform::Value& target, const std::string& keyPath, const platform::Value& value);
// The same object (by identity) for object values; equal values otherwise.
bool same(const platform::Value& a, const platform::Value& b);

}  // namespace CheckoutKeyPath

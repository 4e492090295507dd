/*
 * Keeps a form's values in a map whose keys are fixed at construction. Reads of other keys fall
 * through to the base class, and writes replace a value and then notify observers of that path.
 */
#include "screens/checkout/CheckoutFormValues.h"

CheckoutFormValues::CheckoutFormValues(std::initializer_list<const char*> keys) {
    for (const char* key : keys) values_[key] = platform::Value();
}

platform::Value CheckoutFormValues::valueForKey(std::string_view key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return KeyValueObservable::valueForKey(key);
    return it->second;
}

void CheckoutFormValues::setValueForKeyPath(const platform::Value& value, std::string_view keyPath) {
    auto it = values_.find(keyPath);
    if (it == values_.end()) unknownKey(keyPath);
    it->second = value;
    // Sent after the value is stored, so an observer that reads the key back gets the new one.
    didChangeValueForKeyPath(std::string(keyPath));
}

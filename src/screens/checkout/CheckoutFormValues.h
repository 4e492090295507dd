#pragma once
#include <initializer_list>
#include <map>
#include <string>
#include "platform/KeyValueObserving.h"

// The values a form screen keeps for itself and binds its rows to by key path (the login form's user name,
// password and remember switch, the summary's acceptance switch): a fixed set of keys, each none until a row
// writes it. A key outside the set is unknown, as for any object. Owned by its screen; main thread only.
class CheckoutFormValues : public platform::KeyValueObservable {
public:
    CheckoutFormValues(std::initializer_list<const char*> keys);

    platform::Value valueForKey(std::string_view key) const override;
    void setValueForKeyPath(const platform::Value& value, std::string_view keyPath) override;

private:
    std::map<std::string, platform::Value, std::less<>> values_;
};

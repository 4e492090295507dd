#pragma once
#include <cstdint>

// Why the checkout flow starts, for the screens outside the checkout that start it (the account's address rows)
// and for the flow itself (CheckoutProcessor's start transitions).
struct CheckoutStart {
    enum : uint32_t { Addresses = 10, Checkout = 11 };
};

#pragma once
// Planted: a peer folder's header (catalog and checkout stand side by side).
#include "screens/checkout/CheckoutScreens.h"
// Allowed: the folder below the peers.
#include "screens/common/CommonScreens.h"

#pragma once
// Planted: the platform's core reaches up into its UI layer.
#include "platform/ui/UIView.h"

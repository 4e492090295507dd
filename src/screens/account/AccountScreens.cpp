#include "screens/account/AccountScreens.h"

void registerAccountScreens() {}

#include "screens/info/InfoScreens.h"

void registerInfoScreens() {}

#include "screens/common/CommonScreens.h"

void registerCommonScreens() {}

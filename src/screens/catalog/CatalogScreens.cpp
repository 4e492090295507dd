#include "screens/catalog/CatalogScreens.h"

void registerCatalogScreens() {}

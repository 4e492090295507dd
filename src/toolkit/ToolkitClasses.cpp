#include "toolkit/ToolkitClasses.h"

void registerToolkitClasses() {}

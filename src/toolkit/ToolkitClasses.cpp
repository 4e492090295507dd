#include "toolkit/ToolkitClasses.h"
#include <memory>
#include "toolkit/ToolkitViewServices.h"

void registerToolkitClasses() {
    // The configuration's themes and backgrounds draw through the toolkit from now on.
    config::ViewToolkit::setCurrent(std::make_shared<ToolkitViewServices>());
}

#pragma once

namespace config {

// Registers the classes of the configuration library that are created by name (the generic project hooks
// and controller factory, which customer classes may replace), and the classes of the configuration files'
// XML bindings. Called once at start-up.
void registerConfigClasses();

}  // namespace config

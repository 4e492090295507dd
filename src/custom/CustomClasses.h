#pragma once

// Registers the customer's classes with the class registry, so that creation by name picks them over the
// generic ones ("ProjectManagerImpl" for "ProjectManager", "Custom"+name for name). Called once at start-up,
// after the libraries below have registered theirs.
void registerCustomClasses();

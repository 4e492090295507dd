#pragma once

// Registers the toolkit's classes that are created by name (cell and view classes named in the configuration).
// Called once at start-up.
void registerToolkitClasses();

#pragma once

// Registers the classes of the model library that are created by name (the resource configuration
// "ResourceAccessConfigImpl", which a customer class may replace). Called once at start-up.
void registerModelClasses();

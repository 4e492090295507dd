#pragma once

// Registers the shell's classes that are created by name (processors, controllers the URL map names). Called
// once at start-up.
void registerShellClasses();

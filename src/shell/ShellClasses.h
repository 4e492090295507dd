#pragma once

// Registers the shell's classes that are created by name (processors, controllers the URL map names). Called
// once at start-up.
void registerShellClasses();

// The classes of every library the shell stands on and of the shell itself, in start-up order (platform,
// foundation, engine, config, web service, model, toolkit, shell).
void registerClassesUpToShell();

#pragma once

// Registers the engine classes that are created by name: classes of the class registry and the value classes
// that named stored objects are read back with (ZDRStorage::registerSerializableClass). Called once at
// start-up, after registerFoundationClasses(). The engine's own classes are made directly so far; the data
// model registers the value classes of its records itself.
void registerEngineClasses();

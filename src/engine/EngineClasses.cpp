/*
 * Registers nothing: the body is empty, so calling it changes nothing.
 */
#include "engine/EngineClasses.h"

void registerEngineClasses() {}

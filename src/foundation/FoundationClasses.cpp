/*
 * Calling this function registers nothing, because its body is empty.
 */
#include "foundation/FoundationClasses.h"

void registerFoundationClasses() {}

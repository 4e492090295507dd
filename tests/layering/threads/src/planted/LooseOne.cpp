// Includes the header whose inline function breaks the analysis.
#include "planted/Loose.h"

void bumpOnce(Loose& loose) { loose.bump(); }

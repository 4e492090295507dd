// Includes the header whose inline function breaks the analysis.
#include "planted/Loose.h"

void bumpTwice(Loose& loose) {
    loose.bump();
    loose.bump();
}

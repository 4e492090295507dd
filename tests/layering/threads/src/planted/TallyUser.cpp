// Uses the tally as it should: passes with the precompiled prefix in front and without.
#include "planted/Tally.h"

int addTwice(Tally& tally) {
    tally.add(1);
    tally.add(2);
    return tally.total();
}

// Reads a guarded member of its own without its mutex: must fail with the precompiled prefix in front.
#include "planted/Tally.h"

class Shelf {
public:
    int count() { return count_; }

private:
    platform::Mutex mutex_;
    int count_ SC_GUARDED_BY(mutex_) = 0;
};

int countOf(Shelf& shelf) { return shelf.count(); }

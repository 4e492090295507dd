#pragma once
#include <cstdint>

// The shopping-list detail screen as its rows see it: the interaction mode the list is in (1 default, 2 modify,
// 3 export, 4 default of a read-only list, 5 modify of a read-only list). The rows follow it with their
// basket buttons. Main thread only.
class ListDetailInteraction {
public:
    virtual ~ListDetailInteraction() = default;
    virtual int32_t interactionMode() const = 0;
};

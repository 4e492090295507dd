#pragma once
#include <cstdint>

// The modes of the list detail screen (plain int32_t values, as the screens store and pass them on).
// What the list is.
struct AccountListMode {
    enum : int32_t { ShoppingList = 0, Order = 1, Favorites = 2 };
};
// What the user does with the list; None before a mode is set.
struct InteractionMode {
    enum : int32_t { None = 0, Default = 1, Modify = 2, Export = 3, DefaultReadOnly = 4, ModifyReadOnly = 5 };
    // Default of either list; modify of either list (a writable list's modify runs a change batch).
    static bool isDefault(int32_t mode) { return mode == Default || mode == DefaultReadOnly; }
    static bool isModify(int32_t mode) { return mode == Modify || mode == ModifyReadOnly; }
};

// The shopping-list detail screen as its rows see it: the interaction mode the list is in (1 default, 2 modify,
// 3 export, 4 default of a read-only list, 5 modify of a read-only list). The rows follow it with their
// basket buttons. Main thread only.
class ListDetailInteraction {
public:
    virtual ~ListDetailInteraction() = default;
    virtual int32_t interactionMode() const = 0;
};

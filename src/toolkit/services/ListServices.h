#pragma once
#include <memory>

class FavoriteList;

// The user's favourites list (the other user-side lists come through the store access's userListServices()).
// Main thread.
class ListServices {
public:
    virtual ~ListServices() = default;
    // Made on first use; none before the store access is there.
    virtual std::shared_ptr<FavoriteList> favoriteList() { return nullptr; }
};

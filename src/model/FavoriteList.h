#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>
#include "foundation/ZDRListeners.h"
#include "model/MutablePositionList.h"

class ResourceAccess;
class ResourceManagerBinding;

// Told when an article becomes a favourite or stops being one.
class FavoriteListListener {
public:
    virtual ~FavoriteListListener() = default;
    virtual void changedFavorite(uint32_t articleId, bool isInFavorites) = 0;
};

// The user's favourite articles: a position list named "favorites" with at most one position per article,
// each kept in its own store (resource 35) under the position's key, so that the favourites survive a
// restart. Every change is stored at once; the list in memory changes whether or not the store takes it (the
// answer says whether it did).
//
// The list keeps the resource manager binding, not the engine: after a reset of the stores it writes to the
// new engine. Main thread.
class FavoriteList : public MutablePositionList {
public:
    using AccessProvider = std::function<std::shared_ptr<ResourceAccess>()>;

    // Empty, storing nothing.
    FavoriteList();
    // Loads the stored favourites through the resource access (given by the provider at each use; by default
    // the installed service locator's) and the binding's engine.
    FavoriteList(std::shared_ptr<ResourceManagerBinding> binding, AccessProvider access = {});
    // The article positions among the given ones; nothing is stored.
    explicit FavoriteList(const std::vector<PositionPtr>& positions);

    // Always "favorites".
    std::string name() const override { return "favorites"; }

    // Appends the position unless its article is a favourite already; unless initialising, tells the
    // favourite listeners and stores it. False when the store did not take it (or nothing was added).
    bool addArticlePosition(const PositionPtr& position, bool initialising = false);
    // Removes the favourite of the position's article, tells the listeners and deletes the stored one. False
    // when there was none, or the store did not delete it.
    bool removeArticlePosition(const PositionPtr& position);
    bool hasArticlePositionWithId(uint32_t articleId) const;

    [[nodiscard]] platform::Subscription addFavoriteListListener(const std::shared_ptr<FavoriteListListener>& listener) { return listeners_.addListener(listener); }

private:
    std::shared_ptr<ResourceAccess> access() const;

    std::shared_ptr<ResourceManagerBinding> binding_;
    AccessProvider accessProvider_;
    ZDRListeners<FavoriteListListener> listeners_;
};

#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <memory>
#include <vector>
#include "foundation/ZDRIdent.h"
#include "foundation/ZDRListeners.h"
#include "model/MutablePositionList.h"
#include "model/RefusedWrites.h"
#include "platform/Error.h"

class ResourceAccess;
class ResourceManagerBinding;

// Told when an article becomes a favourite or stops being one; and when what the store has not taken changes
// (`unsaved` names it; none once everything is written).
class FavoriteListListener {
public:
    virtual ~FavoriteListListener() = default;
    virtual void changedFavorite(uint32_t articleId, bool isInFavorites) = 0;
    virtual void favoritesStoreChanged(const platform::ErrorPtr& unsaved) { (void)unsaved; }
};

// The user's favourite articles: a position list named "favorites" with at most one position per article,
// each kept in its own store (resource 35) under the position's key, so that the favourites survive a
// restart. The main thread never waits for the stores: the stored favourites are read through the access's
// calls and come in on a later turn (the listeners hear of each), and every change is written the same way,
// in the order made; the list in memory changes at once, and a write the store does not take is logged.
//
// A refused store or deletion stays marked and is written again, as the list holds the favourite then (one
// removed meanwhile is deleted), after the next write the store takes and when the application resigns or
// ends (writeUnsavedAgain), each occasion once: a store that keeps refusing is not asked in a loop. While
// something is marked, lastStoreError() names it; once all is written it clears, and the listeners hear both.
//
// Changes made while the stored favourites are still being read are kept: the stored ones go before those
// added meanwhile, a favourite removed meanwhile does not come back (its stored record is deleted), and an
// article added meanwhile that was stored already keeps one record.
//
// A store of the favourites found damaged (or gone) while the list is held loses what it could not keep, though the
// list holds it: the list hears of the loss (ZDRDomainRepair::watchLosses) and stores every favourite it holds again
// (while the stored ones are still read, the load brings what the store kept).
//
// The list keeps the resource manager binding, not the engine: after a reset of the stores it writes to the
// new engine. Main thread.
class FavoriteList : public MutablePositionList {
public:
    using AccessProvider = std::function<std::shared_ptr<ResourceAccess>()>;

    // Empty, storing nothing.
    FavoriteList();
    // Reads the stored favourites through the resource access (given by the provider at each use: the
    // application's, which a reset replaces) and the binding's engine; they come in on a later turn. Without a
    // provider nothing is read or stored, and each refused write is logged.
    FavoriteList(std::shared_ptr<ResourceManagerBinding> binding, AccessProvider access = {});
    // The article positions among the given ones; nothing is stored.
    explicit FavoriteList(const std::vector<PositionPtr>& positions);
    ~FavoriteList() override;

    // Always "favorites".
    std::string name() const override { return "favorites"; }

    // Appends the position unless its article is a favourite already; unless initialising, tells the
    // favourite listeners and has it stored. False when nothing was added.
    bool addArticlePosition(const PositionPtr& position, bool initialising = false);
    // Removes the favourite of the position's article, tells the listeners and has the stored one deleted.
    // False when there was none.
    bool removeArticlePosition(const PositionPtr& position);
    bool hasArticlePositionWithId(uint32_t articleId) const;
    // False while the stored favourites are still being read.
    bool isLoaded() const { return !loading_; }
    // Names the favourites the store has not taken yet (and why); none once everything is written.
    const platform::ErrorPtr& lastStoreError() const { return lastStoreError_; }
    bool hasUnsavedChanges() const { return !marks_.empty(); }
    // Queues the marked stores and deletions again, behind the writes asked before. For the application's
    // resign and end.
    void writeUnsavedAgain();

    [[nodiscard]] platform::Subscription addFavoriteListListener(const std::shared_ptr<FavoriteListListener>& listener) { return listeners_.addListener(listener); }

private:
    std::shared_ptr<ResourceAccess> access() const;
    void storedFavoritesCame(const std::optional<std::vector<PositionPtr>>& stored);
    void store(const PositionPtr& favourite);
    void deleteStored(const PositionPtr& favourite);
    // `retry`: the write of a marked change, whose success does not start another retry.
    void write(const PositionPtr& favourite, bool storing, bool retry = false);
    // A store or deletion under `key` whose store refused it; per key, since a favourite removed and added
    // again may have another.
    struct UnsavedFavorite {
        ZDRIdentPtr key;
        uint32_t articleId = 0;
        bool deletion = false;
        PositionPtr favourite;
    };
    void writeAnswered(uint64_t call, const UnsavedFavorite& sent, bool done, bool retry);
    void unsavedChanged();
    // A store of the favourites lost records: every favourite held is stored again.
    void storeLost();

    std::shared_ptr<ResourceManagerBinding> binding_;
    bool loading_ = false;
    std::vector<uint32_t> removedWhileLoading_;
    // What the store refused, and the latest store call out per key (an answer counts only while no later call
    // of its key is out).
    RefusedWrites<ZDRIdentPtr, UnsavedFavorite, ZDRIdentHash, ZDRIdentEqual> marks_;
    platform::ErrorPtr lastStoreError_;
    // The stores' answers reach the list through this while it exists.
    std::shared_ptr<FavoriteList*> self_ = std::make_shared<FavoriteList*>(this);
    AccessProvider accessProvider_;
    uint64_t watchingLosses_ = 0;  // the watch of the stores' losses, for a list that stores
    ZDRListeners<FavoriteListListener> listeners_;
};

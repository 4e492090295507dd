#pragma once
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include "model/RSupplier.h"
#include "platform/ui/UISearchBar.h"
#include "platform/ui/UISearchDisplayController.h"
#include "platform/ui/UITableView.h"
#include "toolkit/services/ScreenServices.h"

// What the suppliers screen hears of its data source; every message is optional.
class SuppliersDatasourceDelegate {
public:
    virtual ~SuppliersDatasourceDelegate() = default;
    virtual void searchWillStart() {}
    virtual void searchDidStart() {}
    virtual void searchResultsAvailable() {}
    virtual void searchFinished() {}
    virtual void selectedSupplier(const std::shared_ptr<const RSupplier>&) {}
    // The suppliers read from the store have arrived and the sections hold them (the hits too, while searching).
    virtual void suppliersArrived() {}
};

// The suppliers of the catalogue by first letter: sections "A" to "Z" and "0" for every name that does not
// begin with an unaccented letter (digits, signs, accented letters, an empty name), names sorted without regard
// to case; the search keeps the same sections for its hits. It is the data source and delegate of the screen's
// table and of the search results table, and the search bar's delegate.
//
// Built once per screen, from the suppliers the store holds when the screen asks (or from the list a test gives).
// The store is read on its store calls, off the main thread (see ResourceAccessCalls): until the answer comes the
// list is empty, then it fills and the delegate hears `suppliersArrived`. Owned by the screen; main thread only.
class SuppliersDatasource : public platform::UISearchBarDelegate,
                            public platform::UISearchDisplayDelegate,
                            public platform::UITableViewDataSource,
                            public platform::UITableViewDelegate {
public:
    using Supplier = std::shared_ptr<const RSupplier>;
    using Sections = std::map<std::string, std::vector<Supplier>>;
    static constexpr double kRowHeight = 44;
    // With fewer index titles than this, no index is shown.
    static constexpr size_t kMinimumIndexTitles = 5;

    // Empty at first; the suppliers stored in the resource access of `services` fill it on a later turn of the
    // main loop (it stays empty without one).
    static std::shared_ptr<SuppliersDatasource> readFrom(const ScreenServices& services);
    explicit SuppliersDatasource(const std::vector<Supplier>& suppliers);
    // Reads the stored suppliers into the source again (after a sync that changed the catalogue): the sections
    // shown stay until the answer comes, then hold the suppliers as they are now (a search's hits found again in
    // them), and the delegate hears `suppliersArrived`. Nothing without a resource access.
    static void readAgain(const std::shared_ptr<SuppliersDatasource>& source, const ScreenServices& services);

    // The section of a name: its first character capitalised when that is A to Z, else "0".
    static std::string sectionKey(const std::string& name);

    std::shared_ptr<SuppliersDatasourceDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<SuppliersDatasourceDelegate>& delegate) { delegate_ = delegate; }

    // The sections shown now (the hits while searching), in order, and their suppliers.
    const std::vector<std::string>& currentKeys() const;
    const std::vector<Supplier>& suppliersInSection(long section) const;
    bool isSearching() const { return searching_; }
    // False from readFrom until the store's answer has been taken.
    bool hasSuppliers() const { return arrived_; }
    void resetSearchList();

    // ---- Search bar and search display
    void searchBarTextDidBeginEditing(platform::UISearchBar& bar) override;
    void textDidChange(platform::UISearchBar&, const std::string& text) override;
    void searchBarSearchButtonClicked(platform::UISearchBar& bar) override;
    void searchDisplayControllerDidEndSearch(platform::UISearchDisplayController&) override;

    // ---- Table
    long numberOfSectionsInTableView(platform::UITableView&) override { return long(currentKeys().size()); }
    long numberOfRowsInSection(platform::UITableView&, long section) override;
    std::optional<std::string> titleForHeaderInSection(platform::UITableView&, long section) override;
    std::vector<std::string> sectionIndexTitlesForTableView(platform::UITableView&) override;
    long sectionForSectionIndexTitle(platform::UITableView&, const std::string& title, long index) override;
    std::optional<double> heightForRowAtIndexPath(platform::UITableView&, const platform::NSIndexPath&) override {
        return kRowHeight;
    }
    std::shared_ptr<platform::UITableViewCell> cellForRowAtIndexPath(platform::UITableView& table,
                                                                     const platform::NSIndexPath& path) override;
    void willDisplayCell(platform::UITableView&, platform::UITableViewCell& cell, const platform::NSIndexPath&) override;
    void didSelectRowAtIndexPath(platform::UITableView& table, const platform::NSIndexPath& path) override;

private:
    static std::vector<std::string> sortedKeys(const Sections& sections);
    void build(std::vector<Supplier> suppliers);
    void takeStoredSuppliers(std::vector<Supplier> suppliers);
    void findHits();

    Sections suppliers_;
    std::vector<std::string> sortedSupplierKeys_;
    std::optional<Sections> results_;
    std::optional<std::vector<std::string>> sortedResultsKeys_;
    bool searching_ = false;
    bool arrived_ = true;
    // The text searched for last: hits are found again in suppliers that arrive during a search.
    std::string searchText_;
    std::weak_ptr<SuppliersDatasourceDelegate> delegate_;
};

#pragma once
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include "foundation/ZDRData.h"
#include "model/MutablePositionList.h"

class UserListServices;
namespace webservice {
class types_Shoppinglist;
}

// A named list of positions that the user keeps on the device, or that the shop's services hand over with the
// account (such a list may be read-only). Stored (resource 21, "SHOPPINGLIST") under its id; the id is not
// part of the record, the resource access gives it back after a load.
//
// Ids: a list made on the device gets a local id from the id generator (ZDRIdGenerator's local form) when it
// is first stored; a list from the services keeps the message's id bytes as they are. isLocal() tells them
// apart by that form alone, so a server list the server no longer names is dropped on the next update.
//
// Record: the position list (u32 count, then per position its ident and record), the name as a 1-byte-length
// string, the timestamp block (flag 1, then the milliseconds since 1970), the read-only flag.
//
// Main thread. Ending a batch or emptying the list stores the whole list (storeSelf) through the user-side
// lists handed to it (setUserLists): the screen that edits the list hands in its own.
//
// Additions (increasePositionQuantityWithPosition, updateWithPositions) are what other screens do to a list: the
// save-to-list screen and the list wheel add to it and store it at once, also while the list's own screen has
// an edit batch open. Such an addition belongs to no batch: it goes into the batch's snapshot too, so that
// "Abbrechen" keeps it, and a cancel after one stores the list, so that the store drops the batch's edits that
// the mid-batch store took along and holds what memory holds.
class ShoppingList : public MutablePositionList, public std::enable_shared_from_this<ShoppingList> {
public:
    ShoppingList();
    explicit ShoppingList(std::optional<std::string> name);
    explicit ShoppingList(ZDRReader& reader);
    // The longest name, in UTF-8 bytes, that the stored record holds whole (its length is one byte); a longer
    // one would come back cut after the next read.
    static constexpr size_t kMaxStoredNameBytes = 255;
    // The message's name, its article positions (other kinds left out), id bytes, date and read-only flag.
    static std::shared_ptr<ShoppingList> fromSoapShoppingList(const webservice::types_Shoppinglist& message);
    static bool isSoapShoppingListReadOnly(const webservice::types_Shoppinglist& message);

    // Four zero bytes, then the given bytes.
    static ZDRData idFromSoapId(const ZDRData& soapId);
    // A new local id for the n-th list (the shared id generator).
    static ZDRData localIdFromCount(uint32_t number);

    // Made on the device: no id yet, or an id of the generator's local form.
    bool isLocal() const;

    const std::optional<ZDRData>& id_() const { return listId_; }
    void setId_(std::optional<ZDRData> id) { listId_ = std::move(id); }
    bool isReadOnly() const { return readOnly_; }
    void setReadOnly(bool readOnly) { readOnly_ = readOnly; }

    // The base's; inside a batch the addition also goes into the batch's snapshot.
    void increasePositionQuantityWithPosition(const PositionPtr& position) override;
    // The base's, then storeSelf.
    void endMutating() override;
    // The base's, then storeSelf when an addition came during the batch.
    void cancelMutating() override;
    void emptyList() override;
    // Hands the list to the user-side lists it was given (storeShoppingList). False, and a warning in the log,
    // when there are none to take it.
    bool storeSelf();
    // The user-side lists that storeSelf hands the list to; held weakly (they outlive the lists they keep).
    void setUserLists(std::weak_ptr<UserListServices> lists) { userLists_ = std::move(lists); }

    // The names compared ignoring case: negative, 0 or positive. The order of the user's lists.
    int caseInsensitiveNameCompare(const ShoppingList& other) const;

    // "<base> readOnly=0 id=<Base64>".
    std::string description() const override;
    void writeToWriter(ZDRWriter& writer) const override;
    // The key's bytes become the id.
    void setStoredKey(const ZDRIdentPtr& key) override;

private:
    std::optional<ZDRData> listId_;
    bool readOnly_ = false;
    bool addedDuringBatch_ = false;
    std::weak_ptr<UserListServices> userLists_;
};

using ShoppingListPtr = std::shared_ptr<ShoppingList>;

/*
 * Turns a position list into a named list that stores itself: it converts the services' message,
 * reads and writes the record, and hands itself on after a batch or an emptying. An addition goes
 * through the base first, then into the open batch's snapshot, and leaves a flag that makes a
 * later cancel store the list. Storing ends in storeSelf, so the user-side lists have to be handed
 * over before the first edit ends.
 */
#include "model/ShoppingList.h"
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include "foundation/ZDRBase64Util.h"
#include "foundation/ZDRReader.h"
#include "foundation/ZDRWriter.h"
#include "model/UserListServices.h"
#include "model/ZDRIdGenerator.h"
#include "platform/Log.h"
#include "webservice/TypesSchema.h"

ShoppingList::ShoppingList() = default;

ShoppingList::ShoppingList(std::optional<std::string> name) : MutablePositionList(std::move(name)) {}

// Reads in the order writeToWriter writes: the base takes the positions, then come name, timestamp
// and flag. Another order would take the bytes of one field for the next.
ShoppingList::ShoppingList(ZDRReader& reader) : MutablePositionList(reader) {
    auto name = reader.copy1BString();
    setName(name ? std::optional<std::string>(*name) : std::nullopt);
    readTimestampFromReader(reader, true);
    readOnly_ = reader.readBOOL();
}

std::shared_ptr<ShoppingList> ShoppingList::fromSoapShoppingList(const webservice::types_Shoppinglist& message) {
    // The base's conversion: article positions through updatePositionQuantityWithPosition, others left out. A
    // line the shop sent without a key of its own is keyed by its article here; a second such line of that
    // article is another line of the shop's list, so its quantity is added, not put in place of the first's.
    auto list = std::make_shared<ShoppingList>(message.name());
    for (const auto& soap : message.position()) {
        if (!soap) continue;
        // One line at a time, so that the resulting position can be compared with the key of the
        // very line it came from.
        for (const auto& position : PositionList::positionsFromSoapPositions({soap})) {
            const bool keyedHere = !soap->id_() || !position->ident() ||
                                   position->ident()->data().view() !=
                                       std::string_view(reinterpret_cast<const char*>(soap->id_()->data()), soap->id_()->size());
            // Two keyless lines of one article with quantities 2 and 3: the first finds 0 and is
            // set to 2, the second finds 2 and adds up to 5.
            if (keyedHere && list->quantityForIdent(position->ident()) > 0) list->increasePositionQuantityWithPosition(position);
            else list->updatePositionQuantityWithPosition(position);
        }
    }
    // Without an id in the message the list has none, and isLocal() then answers true.
    if (const auto& id = message.id_()) list->listId_ = ZDRData::copyOf(std::span<const uint8_t>(*id));
    if (const auto& date = message.date()) list->setDate(*date);
    list->readOnly_ = isSoapShoppingListReadOnly(message);
    return list;
}

bool ShoppingList::isSoapShoppingListReadOnly(const webservice::types_Shoppinglist& message) {
    for (int32_t flag : message.flags())
        if (flag == 1) return true;  // "READONLY"
    return false;
}

ZDRData ShoppingList::idFromSoapId(const ZDRData& soapId) {
    std::string id(4, '\0');
    id.append(soapId.view());
    return ZDRData::copyOf(std::string_view(id));
}

ZDRData ShoppingList::localIdFromCount(uint32_t number) {
    return ZDRIdGenerator::instance()->generateShoppingListId(number);
}

bool ShoppingList::isLocal() const {
    if (!listId_ || listId_->size() == 0) return true;
    return ZDRIdGenerator::isLocalId(*listId_);
}

void ShoppingList::increasePositionQuantityWithPosition(const PositionPtr& position) {
    MutablePositionList::increasePositionQuantityWithPosition(position);
    // The flag is only raised here, so a later addition that changes no snapshot does not clear
    // it.
    if (increaseSnapshotQuantityWithPosition(position)) addedDuringBatch_ = true;
}

void ShoppingList::endMutating() {
    addedDuringBatch_ = false;
    MutablePositionList::endMutating();
    storeSelf();
}

void ShoppingList::cancelMutating() {
    // Read and cleared before the base's cancel; the store comes after it and so takes the list as
    // the cancel leaves it.
    const bool added = std::exchange(addedDuringBatch_, false);
    MutablePositionList::cancelMutating();
    if (added) storeSelf();
}

void ShoppingList::emptyList() {
    MutablePositionList::emptyList();
    storeSelf();
}

// True means handed over, not written. The list must be owned by a shared_ptr, else
// shared_from_this throws.
bool ShoppingList::storeSelf() {
    auto lists = userLists_.lock();
    if (!lists) {
        SC_LOG_WNG("A shopping list cannot be stored: it was handed no user-side lists");
        return false;
    }
    lists->storeShoppingList(shared_from_this());
    return true;
}

int ShoppingList::caseInsensitiveNameCompare(const ShoppingList& other) const {
    auto a = icu::UnicodeString::fromUTF8(name());
    auto b = icu::UnicodeString::fromUTF8(other.name());
    // Full case folding by code units, not by a language's sorting: "Straße" equals "STRASSE", and
    // "Ä" comes after "Z".
    int8_t order = a.caseCompare(b, U_FOLD_CASE_DEFAULT);
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

std::string ShoppingList::description() const {
    return MutablePositionList::description() + " readOnly=" + (readOnly_ ? "1" : "0") +
           " id=" + (listId_ ? ZDRBase64Util::encodeBase64WithData(*listId_) : std::string("(null)"));
}

void ShoppingList::writeToWriter(ZDRWriter& writer) const {
    // An edit still open is the user's to save or cancel; a write meanwhile keeps the list as last saved.
    writeStoredPositions(writer);
    writer.write1BString(storedName().value_or(std::string()));
    writeTimestampToWriter(writer, true);
    writer.writeBOOL(readOnly_);
}

void ShoppingList::setStoredKey(const ZDRIdentPtr& key) {
    // A null key, or one of another type, leaves the id as it was.
    if (auto* bytes = dynamic_cast<const ZDRIdentByteArray*>(key.get())) listId_ = ZDRData::copyOf(bytes->data().span());
}

#pragma once
#include <cstdint>
#include <memory>
#include "foundation/ZDRData.h"
#include "foundation/ZDRIdent.h"
#include "platform/Object.h"

// Makes the ids of new positions and of shopping lists made on the device. One shared instance, made on first
// use under a lock: the class named "CustomIdGenerator" when one is registered, else this one. Its methods keep
// no state and may be called from any thread.
//
// A local id has a form of its own, so that a list's id tells whether the device made it, whatever the shop's
// services use for their ids (which are kept byte for byte):
//
//   bytes 0-3   the tag 'L' 'I' 'D' 0x01
//   bytes 4-7   a random 32-bit number, never 0, least significant byte first
//   bytes 8-    the data given (for a shopping list its number, 4 bytes, most significant first)
//
// isLocalId answers by that form alone. A server id that happens to start with a non-zero word is a server
// id all the same; lists the server no longer names are then dropped, not kept for ever.
class ZDRIdGenerator : public platform::Object {
public:
    static constexpr uint8_t kLocalTag[4] = {'L', 'I', 'D', 0x01};
    static constexpr size_t kLocalPrefixSize = 8;

    static std::shared_ptr<ZDRIdGenerator> instance();
    // Drops the shared instance, so that the next instance() looks for a customer class again (tests).
    static void resetInstance();

    // A key over the same bytes as the key given: a byte key's bytes, else the bytes of the key's text. None
    // for none.
    virtual std::shared_ptr<const ZDRIdentByteArray> generatePositionId(const ZDRIdentPtr& key) const;
    // The id of the n-th shopping list made on the device.
    virtual ZDRData generateShoppingListId(uint32_t number) const;
    // localIdFromData of the number's 4 bytes, most significant first.
    ZDRData localIdFromUInteger(uint32_t number) const;
    // The tag, a fresh random non-zero number, then the data.
    ZDRData localIdFromData(const ZDRData& data) const;

    // Whether the id has the local form above (the tag and a non-zero random word). Absent or empty ids are
    // not judged here (a list without id is one not yet stored, see ShoppingList::isLocal).
    static bool isLocalId(const ZDRData& id);

protected:
    // The random word; never 0. Raises when the system has no random bytes.
    virtual uint32_t randomWord() const;
};

#pragma once
#include <optional>
#include "foundation/ZDRIdent.h"
#include "foundation/ZDRSerializable.h"
#include "platform/Date.h"

// The base of every record that the resource table names. Records are decoded on an engine thread and then
// handed to receivers as shared constant objects; the two hooks below are only used by the resource access
// before it hands a record out.
class ModelRecord : public ZDRSerializable {
public:
    // Records of the local lists do not carry their own key: the resource access gives it back after a load
    // (document infos their 32-bit id, positions the key itself, lists, orders, addresses and payment methods
    // the key's bytes). Each record class takes what it keeps.
    virtual void setStoredKey(const ZDRIdentPtr& key) { (void)key; }
    // The date by which orders are listed, newest first; none sorts last.
    virtual std::optional<platform::Date> sortDate() const { return std::nullopt; }
};

#pragma once
#include <memory>
#include "engine/storage/ZDRKeyOrderedMap.h"

class DocumentManager;
class ZDRSerializable;

// The documents a screen shows: the data-sheet document manager and the shop's information records. Main thread.
class DocumentServices {
public:
    virtual ~DocumentServices() = default;
    // Made on first use and kept; none without it.
    virtual std::shared_ptr<DocumentManager> dm() { return nullptr; }
    // Every information record of the current shop by key (empty when there are none).
    virtual ZDRKeyOrderedMap<std::shared_ptr<ZDRSerializable>> informations() { return {}; }
};

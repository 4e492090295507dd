#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>
#include "engine/core/ZDRResourceSyncStrategy.h"
#include "foundation/ZDRIdent.h"
#include "model/ResourceDeliverer.h"

// One row of the resource table: everything the engine needs to register one resource. Record classes are
// named, not linked (RecordClasses resolves them), so that the table does not change when they do.
struct ResourceTableEntry {
    enum class Strategy { EngineDefault, Full, Diff, Clear, IncrDel, NoSync, InformationUpdate };
    enum class Crypt { None, AccessString };

    uint32_t id = 0;
    const char* name = "";
    const ZDRIdentClass* keyClass = nullptr;
    // Storage descriptor; none: loaded over HTTP only.
    bool stored = true;
    int32_t storeType = 1;
    uint32_t storeId = 0;
    uint32_t maxElements = 0;  // 0: no size limit
    // Objects of tens of kilobytes and more (pictures): their key-value store maps little of its file.
    bool largeRecords = false;
    const char* recordClass = "";
    // Where the results of its asynchronous loads go (ReceiverRouter calls it).
    ResourceDeliverer deliverer;
    // EngineDefault on both: no strategies are set (the engine's NoSync stays).
    Strategy initStrategy = Strategy::EngineDefault;
    Strategy updateStrategy = Strategy::EngineDefault;
    int32_t maxDeletes = 0;  // IncrDel
    bool resourceURL = false;
    bool bulkURL = false;
    // External resources are keyed by their URL (ZDRIdentExternal), which is fetched as it is.
    bool external = false;
    // The content types an answer may have; none: the engine's default (application/octet-stream).
    std::vector<std::string> contentTypes;
    // The largest answer one fetch takes, by what the resource holds (see buildTable); 0: the engine's limit.
    uint64_t maxFetchBytes = 0;
    uint32_t refreshAge = 0;
    const char* searchIndexerClass = nullptr;
    std::optional<uint32_t> fallbackResourceId;
    int32_t fallbackMode = 0;
    std::optional<ZDRIdentArgs> defaultVariantArgs;
    bool progressReport = false;
    Crypt crypt = Crypt::None;
};

#pragma once
#include <memory>
#include <string>
#include "engine/core/ZDRResource.h"

class ZDRSearchIndexer;

// The record classes of the resource table by name: how the engine reads each one ("RArticle" -> the class
// that RecordTypes.h names) and, for searchable ones, the search indexer. The table refers to record classes
// only by name, so that a record class can be added or replaced without touching the table; the defaults
// come from RecordTypes.h, and registerClass replaces one (a customer class, or a test).
//
// Looked up on the main thread when the resource access registers its table; registerClass must be called
// before that.
class RecordClasses {
public:
    // The value class for a name; "NSString" and "NSData" are plain text and bytes. An unknown name raises
    // platform::Exception (a table naming a class that does not exist is a programming error).
    static ZDRValueClassPtr valueClass(const std::string& name);
    // The search indexer for a name, or none.
    static std::shared_ptr<const ZDRSearchIndexer> searchIndexer(const std::string& name);
    // Replaces (or adds) the value class of clazz->name(), and its indexer when one is given.
    static void registerClass(ZDRValueClassPtr clazz, std::shared_ptr<const ZDRSearchIndexer> indexer = nullptr);
    // Back to the defaults (tests).
    static void resetToDefaults();
};

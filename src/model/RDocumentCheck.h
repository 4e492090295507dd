#pragma once
#include <optional>
#include <string>

class ZDRData;

// Why a stored document (resource 27) is no whole PDF, so that the store sets it aside and it is fetched again:
// no bytes at all (a file cut to nothing), no "%PDF-" within its first 1 KB (no PDF at all: an error page stored
// in its place), or no "%%EOF" within its last 1 KB (a transfer cut off). None for a whole PDF. The document's
// reader takes any bytes; this is the stores' check of what they kept (ZDRDomainRepair::setStoredRecordCheck).
std::optional<std::string> storedDocumentDamage(const ZDRData& record);

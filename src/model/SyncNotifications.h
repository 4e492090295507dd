#pragma once

// The notifications the resource access posts while a sync runs (no sender; user info a dictionary), and
// their user-info keys:
//   "willSync"           syncType (int), domainIds (array of numbers), reason (int)
//   "doesSync"           syncType, domainIds, changeCount (unsigned)
//   "syncProgress"       progress (0 to 1), domainIds
//   "syncDataAvailable"  domainIds
//   "syncFinished"       domainIds
//   "syncFailed"         error (the engine's error), domainIds
// "willSync" is posted on the sync's start thread once the request is prepared, the others on the engine's sync
// reader thread.
namespace SyncNotification {
inline constexpr const char* kWillSync = "willSync";
inline constexpr const char* kDoesSync = "doesSync";
inline constexpr const char* kSyncProgress = "syncProgress";
inline constexpr const char* kSyncDataAvailable = "syncDataAvailable";
inline constexpr const char* kSyncFinished = "syncFinished";
inline constexpr const char* kSyncFailed = "syncFailed";

inline constexpr const char* kSyncTypeKey = "syncType";
inline constexpr const char* kDomainIdsKey = "domainIds";
inline constexpr const char* kReasonKey = "reason";
inline constexpr const char* kChangeCountKey = "changeCount";
inline constexpr const char* kProgressKey = "progress";
inline constexpr const char* kErrorKey = "error";
}  // namespace SyncNotification

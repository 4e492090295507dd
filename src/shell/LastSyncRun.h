#pragma once
#include "platform/Date.h"

// When the last sync of this data folder ended well, by this device's clock (none before the first): what the
// account's sync row shows, rather than the catalogue's own stamp, which says when the shop last changed it.
platform::Date lastSyncRun();
// Kept when a sync has ended well.
void recordSyncRun(platform::Date when);

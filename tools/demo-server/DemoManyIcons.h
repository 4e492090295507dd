#pragma once
#include <cstdint>
#include <string>
#include "DemoCatalogue.h"

namespace demo {

// A department "Many icons" under "Tools" (id 100) of the shop, with `count` articles (ids from
// kManyIconsFirstId), each with an icon of its own: a PNG of side x side pixels in one of four colours (about
// 65 KB at 4096, told apart by a text chunk), so that a client that kept every icon decoded at full size would
// need side² x 4 bytes per icon (64 MB at 4096). The icons are fetched one by one, not synced: the icon resource of the shared domain becomes a
// fetched one. The articles take the price and stock of article 1.
inline constexpr uint32_t kManyIconsDepartmentId = 9000;
inline constexpr uint32_t kManyIconsFirstId = 20000;
void addManyIcons(DemoCatalogue& catalogue, uint32_t shop, uint32_t count, uint32_t side = 4096);

// The PNG of one of those icons (exposed for the server's tests).
std::string manyIconsPicture(uint32_t index, uint32_t side);

}  // namespace demo

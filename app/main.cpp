// shopclient: runs the shop application headless on Linux.
#include <cstdio>
#include "platform/DeviceProfile.h"

int main(int, char**) {
    auto device = platform::DeviceProfile::current();
    std::printf("shopclient %s\n", SHOPCLIENT_VERSION);
    std::printf("device: %s, model %s, screen %gx%g@%gx, %s %s\n", device.isTablet() ? "tablet" : "phone",
                device.model.c_str(), device.screenWidth, device.screenHeight, device.scale,
                device.systemName.c_str(), device.systemVersion.c_str());
    return 0;
}

#include "platform/DeviceProfile.h"
#include <sys/utsname.h>
#include <cstdlib>
#include <cstring>
#include <optional>
#include "platform/Mutex.h"

namespace platform {
namespace {
platform::Mutex& profileMutex() { static platform::Mutex m; return m; }
std::optional<DeviceProfile>& override() { static std::optional<DeviceProfile> p; return p; }

std::string kernelRelease() {
    utsname u{};
    if (uname(&u) != 0) return "0";
    return u.release;
}
std::string machine() {
    utsname u{};
    if (uname(&u) != 0) return "Linux";
    return u.machine;
}
}  // namespace

DeviceProfile DeviceProfile::phone() {
    DeviceProfile p;
    p.model = machine();
    p.systemVersion = kernelRelease();
    return p;
}

DeviceProfile DeviceProfile::tablet() {
    DeviceProfile p = phone();
    p.kind = DeviceKind::Tablet;
    p.screenWidth = 768;
    p.screenHeight = 1024;
    return p;
}

DeviceProfile DeviceProfile::current() {
    platform::MutexLock lock(profileMutex());
    if (override()) return *override();
    const char* env = std::getenv("SHOPCLIENT_DEVICE");
    return (env && std::strcmp(env, "tablet") == 0) ? tablet() : phone();
}

void DeviceProfile::setCurrent(const DeviceProfile& profile) {
    platform::MutexLock lock(profileMutex());
    override() = profile;
}

void DeviceProfile::resetCurrent() {
    platform::MutexLock lock(profileMutex());
    override().reset();
}

}  // namespace platform

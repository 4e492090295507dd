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

// The machine and kernel release do not change while the process runs: asked once (a picture of the screen
// asks for the profile several times a frame).
struct MachineNames {
    std::string machine = "Linux", release = "0";
    MachineNames() {
        utsname u{};
        if (uname(&u) != 0) return;
        machine = u.machine;
        release = u.release;
    }
};
const MachineNames& machineNames() {
    static const MachineNames names;
    return names;
}

// The default profile, chosen once: SHOPCLIENT_DEVICE is read at the first call (the environment a process
// starts with; tests switch the device with setCurrent, not the environment).
const DeviceProfile& machineDefault() {
    static const DeviceProfile profile = [] {
        const char* env = std::getenv("SHOPCLIENT_DEVICE");
        return (env && std::strcmp(env, "tablet") == 0) ? DeviceProfile::tablet() : DeviceProfile::phone();
    }();
    return profile;
}
}  // namespace

DeviceProfile DeviceProfile::phone() {
    DeviceProfile p;
    p.model = machineNames().machine;
    p.systemVersion = machineNames().release;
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
    return machineDefault();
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

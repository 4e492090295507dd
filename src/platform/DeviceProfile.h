#pragma once
#include <string>

namespace platform {

enum class DeviceKind { Phone, Tablet };

// What the application knows of the device it runs on. Linux has no such device: the default is a phone
// profile (SHOPCLIENT_DEVICE=tablet selects the tablet one); tests set their own.
struct DeviceProfile {
    DeviceKind kind = DeviceKind::Phone;
    std::string model = "Linux";       // the hardware model text ("hw.machine")
    double screenWidth = 320;          // points, portrait
    double screenHeight = 568;
    double scale = 2.0;                // pixels per point
    std::string systemName = "Linux";
    std::string systemVersion;         // the kernel release

    bool isTablet() const { return kind == DeviceKind::Tablet; }
    // The class-name suffix of device variants: "IPad" or "IPhone".
    const char* classSuffix() const { return isTablet() ? "IPad" : "IPhone"; }

    static DeviceProfile phone();
    static DeviceProfile tablet();
    // The profile in force: the one set last, else the default for this machine.
    static DeviceProfile current();
    static void setCurrent(const DeviceProfile& profile);
    // Back to the machine's default.
    static void resetCurrent();
};

}  // namespace platform

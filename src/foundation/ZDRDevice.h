#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include "platform/Object.h"

// What kind of device this is, its network address and the application's version. The facts come from the
// platform's device profile (model text, screen, scale, system), the main bundle's Info.plist and the list of
// network interfaces; all of them can be replaced in tests. Callable from any thread.
class ZDRDeviceHardware {
public:
    // One address of a network interface.
    struct InterfaceAddress {
        std::string name;     // "en0"
        bool ipv4 = true;     // only IPv4 entries count
        std::string address;  // dotted decimal for IPv4
    };
    // Lists the interfaces; none when that fails.
    using InterfaceLister = std::function<std::optional<std::vector<InterfaceAddress>>()>;

    // The hardware model text ("hw.machine").
    static std::string platform();
    // The integer after the first "," of a model text; 0 without ",".
    static int32_t subVersion(std::string_view model);
    // The device family number of the model text.
    static int32_t platformType();
    static int32_t platformTypeForModel(std::string_view model, double screenWidth, bool hasScreen = true);
    // "IPAD", "IPHONE4" (a phone screen scale above 1) or "IPHONE".
    static std::string syncDeviceName();
    static bool isTallPhone();
    // True when the application declares tablet support ("UIDeviceFamily" holds 2) and runs on a tablet.
    static bool isIpad();
    static bool isRetina();
    // The IPv4 address of "en0", else of "pdp_ip0", else "0.0.0.0".
    static std::string ipAddress();
    // "<version> <build>", either alone, or "".
    static std::string applicationVersion();

    // Tests: replace the interface list (none: the system's, through getifaddrs).
    static void setInterfaceLister(InterfaceLister lister);
    static std::optional<std::vector<InterfaceAddress>> systemInterfaces();
};

class ZDROSCompatibility {
public:
    // The main screen's scale (1.0 when the screen reports none).
    static double mainScreenScale();
    // The system version as one number: the first three parts of the version text count 10000, 100 and 1.
    static int32_t getSystemVersionAsAnInteger();
    static int32_t systemVersionAsInteger(std::string_view versionText);
    // Sets the view's content scale factor; no view, or a factor that is not positive, changes nothing. Written
    // in the header for any view type, so that the foundation itself links no view code.
    template <class View>
    static void setView(View* view, double contentScaleFactor) {
        if (view != nullptr && contentScaleFactor > 0) view->setContentScaleFactor(contentScaleFactor);
    }
    static void setView(std::nullptr_t, double) {}
};

// The device facts sent to the shop's services.
class ZDRDevice : public platform::Object {
public:
    // A new record filled from the current device.
    static std::shared_ptr<ZDRDevice> device();

    const std::string& manufacturer() const { return manufacturer_; }
    void setManufacturer(std::string v) { manufacturer_ = std::move(v); }
    const std::string& model() const { return model_; }
    void setModel(std::string v) { model_ = std::move(v); }
    const std::string& osName() const { return osName_; }
    void setOsName(std::string v) { osName_ = std::move(v); }
    const std::string& osVersion() const { return osVersion_; }
    void setOsVersion(std::string v) { osVersion_ = std::move(v); }
    int32_t osVersionNumber() const { return osVersionNumber_; }
    void setOsVersionNumber(int32_t v) { osVersionNumber_ = v; }
    const std::string& platform() const { return platform_; }
    void setPlatform(std::string v) { platform_ = std::move(v); }
    // "TABLET" or "SMARTPHONE".
    const std::string& type() const { return type_; }
    void setType(std::string v) { type_ = std::move(v); }
    const std::string& applicationVersion() const { return applicationVersion_; }
    void setApplicationVersion(std::string v) { applicationVersion_ = std::move(v); }
    const std::string& ipAddress() const { return ipAddress_; }
    void setIpAddress(std::string v) { ipAddress_ = std::move(v); }

    ::platform::Value valueForKey(std::string_view key) const override;

private:
    std::string manufacturer_, model_, osName_, osVersion_;
    int32_t osVersionNumber_ = 0;
    std::string platform_, type_, applicationVersion_, ipAddress_;
};

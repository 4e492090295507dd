/*
 * Gathers facts about the running device and application: a family number from the model text,
 * screen traits, tablet or phone, network address and version numbers. The facts are read afresh
 * from the device profile, the Info.plist and the interface list when asked for; the one piece of
 * state kept here is the replaceable interface lister, guarded by its mutex. ZDRDevice::device()
 * draws these answers together into a record, whose fields can then be read by name through
 * valueForKey.
 */
#include "foundation/ZDRDevice.h"
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include "platform/Mutex.h"
#include "platform/Bundle.h"
#include "platform/DeviceProfile.h"

namespace {
// A function-local static is built on first use, so the mutex and the lister are ready even when
// called during another file's static initialisation.
platform::Mutex& listerMutex() {
    static platform::Mutex m;
    return m;
}
ZDRDeviceHardware::InterfaceLister& lister() {
    static ZDRDeviceHardware::InterfaceLister l;
    return l;
}

bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }
bool endsWith(std::string_view s, std::string_view suffix) {
    // The size check must come first: with a shorter text the unsigned subtraction would wrap and
    // substr would throw.
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// The leading integer of a text as the platform's intValue reads it: blanks, a sign, digits; 0 for none.
int64_t leadingInteger(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    // The loop takes no further digit once the value has reached 1000000000, so the result is at
    // most 9999999999 and the int64_t cannot overflow however long the text is.
    int64_t value = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9' && value < 1000000000) value = value * 10 + (text[i++] - '0');
    return negative ? -value : value;
}

const platform::Value& info(std::string_view key) { return platform::Bundle::main()->objectForInfoDictionaryKey(key); }
}  // namespace

std::string ZDRDeviceHardware::platform() { return ::platform::DeviceProfile::current().model; }

int32_t ZDRDeviceHardware::subVersion(std::string_view model) {
    size_t comma = model.find(',');
    if (comma == std::string_view::npos) return 0;
    // "iPad2,5" gives 5; text after the comma that does not start with a number gives 0.
    return int32_t(leadingInteger(model.substr(comma + 1)));
}

int32_t ZDRDeviceHardware::platformType() {
    auto profile = ::platform::DeviceProfile::current();
    return platformTypeForModel(profile.model, profile.screenWidth);
}

// The tests run from specific to general and the first match wins, so the bare "iPad", "iPhone"
// and "iPod" prefixes must stay below the numbered ones. "iPhone5,2" stops at 8, while
// "iPhone10,3" matches none of the numbered tests and falls through to 15.
int32_t ZDRDeviceHardware::platformTypeForModel(std::string_view m, double screenWidth, bool hasScreen) {
    if (m == "iPhone1,1") return 0;
    if (m == "iPhone1,2") return 2;
    if (startsWith(m, "iPhone2")) return 4;
    if (startsWith(m, "iPhone3")) return 6;
    if (startsWith(m, "iPhone4")) return 7;
    if (startsWith(m, "iPhone5")) return 8;
    if (startsWith(m, "iPod1")) return 1;
    if (startsWith(m, "iPod2")) return 3;
    if (startsWith(m, "iPad1")) return 5;
    // The number after the comma splits one family in two: "iPad2,4" gives 9 and "iPad2,5" gives
    // 12; on the next line "iPad3,3" gives 10 and "iPad3,4" gives 11.
    if (startsWith(m, "iPad2")) return subVersion(m) > 4 ? 12 : 9;
    if (startsWith(m, "iPad3")) return subVersion(m) > 3 ? 11 : 10;
    if (startsWith(m, "iPad")) return 13;
    if (startsWith(m, "iPhone")) return 15;
    if (startsWith(m, "iPod")) return 14;
    // Processor names such as "i386" end in "86", but "x86_64" ends in "64" and needs its own
    // test. Models that are neither give 18; for these two the screen width decides, 767 giving 16
    // and 768 giving 17.
    if (!endsWith(m, "86") && m != "x86_64") return 18;
    return (!hasScreen || screenWidth < 768) ? 16 : 17;
}

std::string ZDRDeviceHardware::syncDeviceName() {
    if (isIpad()) return "IPAD";
    return ZDROSCompatibility::mainScreenScale() > 1.0 ? "IPHONE4" : "IPHONE";
}

bool ZDRDeviceHardware::isTallPhone() {
    auto profile = ::platform::DeviceProfile::current();
    // The height is in points, so it is multiplied by the scale to get pixels: 568 points at scale
    // 2 make 1136.
    return profile.screenHeight * profile.scale == 1136;
}

bool ZDRDeviceHardware::isIpad() {
    const ::platform::Value& family = info("UIDeviceFamily");
    bool declared = false;
    // The Info.plist entry may be a list of families or a single value, so both forms are
    // accepted. In a list, elements that are not numbers are passed over.
    if (family.isArray()) {
        for (const auto& element : family.array())
            if (element.isNumber() && element.toInt() == 2) declared = true;
    } else {
        declared = family.toInt() == 2;
    }
    return declared && ::platform::DeviceProfile::current().isTablet();
}

bool ZDRDeviceHardware::isRetina() { return ::platform::DeviceProfile::current().scale == 2.0; }

void ZDRDeviceHardware::setInterfaceLister(InterfaceLister l) {
    platform::MutexLock lock(listerMutex());
    lister() = std::move(l);
}

std::optional<std::vector<ZDRDeviceHardware::InterfaceAddress>> ZDRDeviceHardware::systemInterfaces() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return std::nullopt;
    std::vector<InterfaceAddress> out;
    for (ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        // getifaddrs may list an interface without an address, and reading its family would then
        // follow a null pointer.
        if (!entry->ifa_addr || !entry->ifa_name) continue;
        InterfaceAddress a;
        a.name = entry->ifa_name;
        // INET6_ADDRSTRLEN is the longer of the two address text limits, so one buffer serves both
        // families.
        char text[INET6_ADDRSTRLEN] = {};
        if (entry->ifa_addr->sa_family == AF_INET) {
            a.ipv4 = true;
            inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(entry->ifa_addr)->sin_addr, text, sizeof text);
        } else if (entry->ifa_addr->sa_family == AF_INET6) {
            a.ipv4 = false;
            inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(entry->ifa_addr)->sin6_addr, text, sizeof text);
        } else {
            continue;
        }
        a.address = text;
        out.push_back(std::move(a));
    }
    // The names and addresses have been copied into strings by now, so nothing in the result
    // points into the freed list.
    freeifaddrs(list);
    return out;
}

std::string ZDRDeviceHardware::ipAddress() {
    InterfaceLister l;
    {
        // The lister is copied under the lock and called after its release. A slow lister thus
        // holds up no other thread, and replacing it meanwhile cannot destroy the one that is
        // running.
        platform::MutexLock lock(listerMutex());
        l = lister();
    }
    auto interfaces = l ? l() : systemInterfaces();
    if (!interfaces || interfaces->empty()) return "0.0.0.0";
    std::string en0, pdp;
    // The services expect a dotted-decimal address: IPv6 entries never stand in.
    for (const auto& a : *interfaces) {
        if (!a.ipv4) continue;
        // The whole list is scanned before choosing, so "en0" wins over "pdp_ip0" in whatever
        // order they come. When a name has several IPv4 entries, the last one counts.
        if (a.name == "en0") en0 = a.address;
        if (a.name == "pdp_ip0") pdp = a.address;
    }
    if (!en0.empty()) return en0;
    if (!pdp.empty()) return pdp;
    return "0.0.0.0";
}

std::string ZDRDeviceHardware::applicationVersion() {
    std::string version = info("CFBundleShortVersionString").toString();
    std::string build = info("CFBundleVersion").toString();
    if (!version.empty() && !build.empty()) return version + " " + build;
    return !build.empty() ? build : version;
}

double ZDROSCompatibility::mainScreenScale() {
    double scale = ::platform::DeviceProfile::current().scale;
    // A scale of zero or below is replaced by 1.0, which makes syncDeviceName answer "IPHONE" for
    // such a phone.
    return scale > 0 ? scale : 1.0;
}

int32_t ZDROSCompatibility::getSystemVersionAsAnInteger() {
    return systemVersionAsInteger(::platform::DeviceProfile::current().systemVersion);
}

int32_t ZDROSCompatibility::systemVersionAsInteger(std::string_view text) {
    // "9.3.5" gives 9 * 10000 + 3 * 100 + 5 = 90305, and "10.2" gives 100200 because a missing
    // part adds nothing. Parts after the third are ignored, and an empty text gives 0.
    static constexpr int64_t weights[] = {10000, 100, 1};
    int64_t total = 0;
    size_t start = 0;
    for (int part = 0; part < 3 && start <= text.size() && !text.empty(); ++part) {
        size_t dot = text.find('.', start);
        std::string_view piece = text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        total += leadingInteger(piece) * weights[part];
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    return int32_t(total);
}

std::shared_ptr<ZDRDevice> ZDRDevice::device() {
    auto profile = ::platform::DeviceProfile::current();
    auto d = std::make_shared<ZDRDevice>();
    d->setManufacturer("Apple");
    d->setModel(ZDRDeviceHardware::platform());
    d->setOsName(profile.systemName);
    d->setOsVersionNumber(ZDROSCompatibility::getSystemVersionAsAnInteger());
    d->setOsVersion(profile.systemVersion);
    d->setPlatform("IOS");
    d->setType(ZDRDeviceHardware::isIpad() ? "TABLET" : "SMARTPHONE");
    d->setIpAddress(ZDRDeviceHardware::ipAddress());
    d->setApplicationVersion(ZDRDeviceHardware::applicationVersion());
    return d;
}

::platform::Value ZDRDevice::valueForKey(std::string_view key) const {
    if (key == "manufacturer") return manufacturer_;
    if (key == "model") return model_;
    if (key == "osName") return osName_;
    if (key == "osVersion") return osVersion_;
    if (key == "osVersionNumber") return osVersionNumber_;
    if (key == "platform") return platform_;
    if (key == "type") return type_;
    if (key == "applicationVersion") return applicationVersion_;
    if (key == "ipAddress") return ipAddress_;
    // Names not matched above go to the base class, so a field added to the record also needs a
    // line here to be readable by name.
    return Object::valueForKey(key);
}

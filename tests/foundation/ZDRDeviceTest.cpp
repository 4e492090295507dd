/*
 * Checks what the foundation code reports about the device, the screen, the application version
 * and the network address. The tests replace the sources of these facts: a device profile, a main
 * bundle with a chosen Info.plist, and a function that lists network interfaces. They then ask
 * ZDROSCompatibility and ZDRDeviceHardware directly, or take the record that ZDRDevice::device()
 * gives. The replacements hold for the whole process, so they must be in place before the question
 * is asked and are put back after each test. Several tests walk a table of cases and print the
 * input when one fails.
 */
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include "foundation/ZDRDevice.h"
#include "platform/Bundle.h"
#include "platform/DeviceProfile.h"
#include "platform/ui/UIView.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {
class ZDRDeviceTest : public ::testing::Test {
protected:
    // Runs even when an ASSERT has ended the test early, so no profile, bundle or lister reaches
    // the next test.
    void TearDown() override {
        platform::DeviceProfile::resetCurrent();
        platform::Bundle::setMainBundlePath("");
        ZDRDeviceHardware::setInterfaceLister(nullptr);
    }
    // A main bundle whose Info.plist holds the given dictionary entries (XML).
    void bundleWith(const std::string& entries) {
        // Every call gets a new directory, b1, b2 and so on, so a case cannot see the Info.plist
        // of the one before it.
        std::string path = dir_ + "/b" + std::to_string(++bundles_);
        fs::create_directories(path);
        std::ofstream(path + "/Info.plist") << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                                            << entries << "</dict></plist>\n";
        platform::Bundle::setMainBundlePath(path);
    }
    // Sets the current profile for the whole process. The version has a default because only some
    // tests depend on it.
    static void profile(platform::DeviceKind kind, const std::string& model, double width, double height, double scale,
                        const std::string& version = "7.1.2") {
        platform::DeviceProfile p;
        p.kind = kind;
        p.model = model;
        p.screenWidth = width;
        p.screenHeight = height;
        p.scale = scale;
        p.systemName = "iPhone OS";
        p.systemVersion = version;
        platform::DeviceProfile::setCurrent(p);
    }
    // Must be declared before dir_: members are initialised in this order, and dir_ takes its path
    // from here.
    testsupport::TempDir tmp_{"zdrdevice"};
    const std::string dir_ = tmp_.path();
    int bundles_ = 0;
};
}  // namespace

TEST_F(ZDRDeviceTest, SystemVersionAsOneNumber) {
    struct Case {
        const char* text;
        int32_t expected;
    } cases[] = {{"7.1.2", 70102}, {"7.1", 70100}, {"8", 80000}, {"7.1.2.9", 70102}, {"", 0},
                 {"6.1.0-18-amd64", 60100}, {"x.y", 0}};
    // The number is major * 10000 + minor * 100 + patch, so 7.1.2 gives 70102. Missing parts count
    // as 0, a fourth part is ignored, and text that does not start with a number gives 0.
    for (const auto& c : cases) EXPECT_EQ(ZDROSCompatibility::systemVersionAsInteger(c.text), c.expected) << c.text;
}

TEST_F(ZDRDeviceTest, DeviceFamilyNumbers) {
    // The number after the comma can decide the family: iPad2,4 gives 9 but iPad2,5 gives 12. For
    // x86_64 the model says too little, so the screen width decides: 320 gives 16 and 768 gives
    // 17.
    struct Case {
        const char* model;
        double width;
        int32_t expected;
    } cases[] = {
        {"iPhone1,1", 320, 0}, {"iPhone1,2", 320, 2}, {"iPhone3,1", 320, 6}, {"iPod2,1", 320, 3},
        {"iPad2,4", 768, 9},   {"iPad2,5", 768, 12},  {"iPad3,3", 768, 10},  {"iPad3,4", 768, 11},
        {"iPad4,1", 768, 13},  {"iPhone6,1", 320, 15}, {"iPod5,1", 320, 14}, {"AppleTV2,1", 320, 18},
        {"x86_64", 320, 16},   {"x86_64", 768, 17},    {"i386", 320, 16},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ZDRDeviceHardware::platformTypeForModel(c.model, c.width), c.expected) << c.model;
    EXPECT_EQ(ZDRDeviceHardware::subVersion("iPad2,5"), 5);
    EXPECT_EQ(ZDRDeviceHardware::subVersion("x86_64"), 0);
    // The form without arguments takes the model and the width from the current profile.
    profile(platform::DeviceKind::Tablet, "x86_64", 768, 1024, 1.0);
    EXPECT_EQ(ZDRDeviceHardware::platformType(), 17);
}

TEST_F(ZDRDeviceTest, TabletOnlyWhenDeclaredAndRunningOnOne) {
    // The family may be a single number or an array. A tablet needs both family 2 in the bundle
    // and a device of the tablet kind; otherwise the sync name follows the scale, with 1.0 giving
    // IPHONE and 2.0 or 3.0 giving IPHONE4.
    struct Case {
        const char* family;  // Info.plist entries
        platform::DeviceKind kind;
        double scale;
        bool ipad;
        const char* syncName;
    } cases[] = {
        {"<key>UIDeviceFamily</key><array><integer>1</integer><integer>2</integer></array>",
         platform::DeviceKind::Tablet, 2.0, true, "IPAD"},
        {"<key>UIDeviceFamily</key><integer>2</integer>", platform::DeviceKind::Tablet, 1.0, true, "IPAD"},
        {"<key>UIDeviceFamily</key><array><integer>1</integer></array>", platform::DeviceKind::Tablet, 2.0, false,
         "IPHONE4"},
        {"", platform::DeviceKind::Tablet, 1.0, false, "IPHONE"},
        {"<key>UIDeviceFamily</key><integer>2</integer>", platform::DeviceKind::Phone, 3.0, false, "IPHONE4"},
    };
    for (const auto& c : cases) {
        bundleWith(c.family);
        // The model stays iPad3,4 in every case, even for the phone kind, so the answer cannot
        // come from the model name.
        profile(c.kind, "iPad3,4", 768, 1024, c.scale);
        EXPECT_EQ(ZDRDeviceHardware::isIpad(), c.ipad) << c.family;
        EXPECT_EQ(ZDRDeviceHardware::syncDeviceName(), c.syncName) << c.family;
        EXPECT_EQ(ZDRDevice::device()->type(), c.ipad ? "TABLET" : "SMARTPHONE");
    }
}

TEST_F(ZDRDeviceTest, ScreenFacts) {
    profile(platform::DeviceKind::Phone, "iPhone5,2", 320, 568, 2.0);
    EXPECT_TRUE(ZDRDeviceHardware::isTallPhone());
    EXPECT_TRUE(ZDRDeviceHardware::isRetina());
    // Larger is not enough for either test: a height of 736 is not the tall phone, and a scale of
    // 3.0 does not count as retina, though mainScreenScale reports it unchanged.
    profile(platform::DeviceKind::Phone, "iPhone7,1", 414, 736, 3.0);
    EXPECT_FALSE(ZDRDeviceHardware::isTallPhone());
    EXPECT_FALSE(ZDRDeviceHardware::isRetina());
    EXPECT_EQ(ZDROSCompatibility::mainScreenScale(), 3.0);
}

TEST_F(ZDRDeviceTest, ContentScaleFactorIsSetOnAViewOnly) {
    profile(platform::DeviceKind::Phone, "iPhone5,2", 320, 568, 2.0);
    auto view = std::make_shared<platform::UIView>();
    EXPECT_EQ(view->contentScaleFactor(), 2.0);  // the screen's until set
    // From here the view keeps its own value and no longer follows the screen.
    ZDROSCompatibility::setView(view.get(), 1.0);
    EXPECT_EQ(view->contentScaleFactor(), 1.0);
    ZDROSCompatibility::setView(view.get(), 0.0);  // not a scale: nothing changes
    EXPECT_EQ(view->contentScaleFactor(), 1.0);
    ZDROSCompatibility::setView(nullptr, 2.0);  // no view: nothing happens
}

TEST_F(ZDRDeviceTest, ApplicationVersion) {
    // The short version and the build number are joined by a space. A part that is missing or
    // empty takes the space with it, so "2.1" with an empty build stays "2.1".
    struct Case {
        const char* entries;
        const char* expected;
    } cases[] = {
        {"<key>CFBundleShortVersionString</key><string>2.1</string><key>CFBundleVersion</key><string>345</string>",
         "2.1 345"},
        {"<key>CFBundleVersion</key><string>345</string>", "345"},
        {"<key>CFBundleShortVersionString</key><string>2.1</string><key>CFBundleVersion</key><string></string>", "2.1"},
        {"", ""},
    };
    for (const auto& c : cases) {
        bundleWith(c.entries);
        EXPECT_EQ(ZDRDeviceHardware::applicationVersion(), c.expected) << c.entries;
    }
}

TEST_F(ZDRDeviceTest, NetworkAddress) {
    using A = ZDRDeviceHardware::InterfaceAddress;
    struct Case {
        // Optional, so that a listing that failed can be told from an empty one; both end as
        // 0.0.0.0. An IPv4 address of en0 goes before one of pdp_ip0, wherever it stands in the
        // list, and other names such as eth0 are not used.
        std::optional<std::vector<A>> interfaces;
        const char* expected;
    } cases[] = {
        {std::vector<A>{{"lo", true, "127.0.0.1"}, {"pdp_ip0", true, "10.1.1.1"}, {"en0", true, "192.168.1.5"},
                        {"en0", true, "192.168.1.6"}},
         "192.168.1.6"},  // a later entry of the same interface wins
        {std::vector<A>{{"pdp_ip0", true, "10.1.1.1"}, {"en0", false, "fe80::1"}}, "10.1.1.1"},
        {std::vector<A>{{"eth0", true, "172.16.0.2"}}, "0.0.0.0"},
        {std::vector<A>{}, "0.0.0.0"},
        {std::nullopt, "0.0.0.0"},  // listing failed
    };
    for (const auto& c : cases) {
        // The lister refers to the case of this pass, so it may be called only until the pass
        // ends.
        ZDRDeviceHardware::setInterfaceLister([&] { return c.interfaces; });
        EXPECT_EQ(ZDRDeviceHardware::ipAddress(), c.expected);
    }
    // The system's own list can be read; the loopback interface is always there.
    auto system = ZDRDeviceHardware::systemInterfaces();
    ASSERT_TRUE(system);
    bool loopback = false;
    for (const auto& a : *system) loopback |= a.ipv4 && a.address == "127.0.0.1";
    EXPECT_TRUE(loopback);
}

TEST_F(ZDRDeviceTest, DeviceRecord) {
    bundleWith("<key>CFBundleShortVersionString</key><string>3.0</string><key>CFBundleVersion</key><string>7</string>");
    profile(platform::DeviceKind::Phone, "iPhone5,2", 320, 568, 2.0, "7.1");
    // With the bundle, the profile and the interfaces all fixed, each field of the record below
    // has one known value.
    ZDRDeviceHardware::setInterfaceLister([] {
        return std::optional<std::vector<ZDRDeviceHardware::InterfaceAddress>>({{"en0", true, "10.0.0.9"}});
    });
    auto d = ZDRDevice::device();
    EXPECT_EQ(d->manufacturer(), "Apple");
    EXPECT_EQ(d->model(), "iPhone5,2");
    EXPECT_EQ(d->osName(), "iPhone OS");
    EXPECT_EQ(d->osVersion(), "7.1");
    // Derived from the text "7.1" by the same rule as above: 7 * 10000 + 1 * 100 = 70100.
    EXPECT_EQ(d->osVersionNumber(), 70100);
    EXPECT_EQ(d->platform(), "IOS");
    EXPECT_EQ(d->type(), "SMARTPHONE");
    EXPECT_EQ(d->applicationVersion(), "3.0 7");
    EXPECT_EQ(d->ipAddress(), "10.0.0.9");
    // The fields can also be read by name, as a value that converts to text.
    EXPECT_EQ(d->valueForKeyPath("model").toString(), "iPhone5,2");
    EXPECT_NE(ZDRDevice::device(), d);  // a new record on every call
}

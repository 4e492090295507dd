#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include "platform/Object.h"
#include "webservice/TypesSchema.h"

namespace webservice {

// A snapshot of the device facts (ZDRDevice) taken when it is made, and their message form for the login
// request. A plain value: neither stored nor synchronised; the login makes one per run.
class RDevice : public platform::Object {
public:
    // Copies the nine values of a new ZDRDevice.
    RDevice();

    // The message form: platform and type through their enumerations ("IOS", "SMARTPHONE", "TABLET"; any
    // other text gives code 0, which is not written), the other values unchanged.
    std::shared_ptr<types_Device> soapDevice() const;
    // "<class> osName=... osVersionNumber=... osVersion=... manufacturer=... model=... platform=... type=...
    // ipAddress=... applicationVersion=...".
    std::string description() const;

    const std::string& platform() const { return platform_; }
    void setPlatform(std::string v) { platform_ = std::move(v); }
    const std::string& type() const { return type_; }
    void setType(std::string v) { type_ = std::move(v); }
    const std::string& osName() const { return osName_; }
    void setOsName(std::string v) { osName_ = std::move(v); }
    const std::string& osVersion() const { return osVersion_; }
    void setOsVersion(std::string v) { osVersion_ = std::move(v); }
    int32_t osVersionNumber() const { return osVersionNumber_; }
    void setOsVersionNumber(int32_t v) { osVersionNumber_ = v; }
    const std::string& manufacturer() const { return manufacturer_; }
    void setManufacturer(std::string v) { manufacturer_ = std::move(v); }
    const std::string& model() const { return model_; }
    void setModel(std::string v) { model_ = std::move(v); }
    const std::string& applicationVersion() const { return applicationVersion_; }
    void setApplicationVersion(std::string v) { applicationVersion_ = std::move(v); }
    const std::string& ipAddress() const { return ipAddress_; }
    void setIpAddress(std::string v) { ipAddress_ = std::move(v); }

    ::platform::Value valueForKey(std::string_view key) const override;

private:
    std::string platform_, type_, osName_, osVersion_;
    int32_t osVersionNumber_ = 0;
    std::string manufacturer_, model_, applicationVersion_, ipAddress_;
};

}  // namespace webservice

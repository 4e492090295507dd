#include "webservice/RDevice.h"
#include "foundation/ZDRDevice.h"

namespace webservice {

RDevice::RDevice() {
    auto device = ZDRDevice::device();
    platform_ = device->platform();
    type_ = device->type();
    osName_ = device->osName();
    osVersion_ = device->osVersion();
    osVersionNumber_ = device->osVersionNumber();
    manufacturer_ = device->manufacturer();
    model_ = device->model();
    applicationVersion_ = device->applicationVersion();
    ipAddress_ = device->ipAddress();
}

std::shared_ptr<types_Device> RDevice::soapDevice() const {
    auto device = std::make_shared<types_Device>();
    device->setPlatform(types_Device_platformFromString(platform_));
    device->setType(types_Device_typeFromString(type_));
    device->setOsName(osName_);
    device->setOsVersionNumber(osVersionNumber_);
    device->setOsVersion(osVersion_);
    device->setManufacturer(manufacturer_);
    device->setModel(model_);
    device->setIpAddress(ipAddress_);
    device->setApplicationVersion(applicationVersion_);
    return device;
}

std::string RDevice::description() const {
    return "<" + className() + "> osName=" + osName_ + " osVersionNumber=" + std::to_string(osVersionNumber_) +
           " osVersion=" + osVersion_ + " manufacturer=" + manufacturer_ + " model=" + model_ + " platform=" +
           platform_ + " type=" + type_ + " ipAddress=" + ipAddress_ + " applicationVersion=" + applicationVersion_;
}

::platform::Value RDevice::valueForKey(std::string_view key) const {
    if (key == "platform") return platform_;
    if (key == "type") return type_;
    if (key == "osName") return osName_;
    if (key == "osVersion") return osVersion_;
    if (key == "osVersionNumber") return osVersionNumber_;
    if (key == "manufacturer") return manufacturer_;
    if (key == "model") return model_;
    if (key == "applicationVersion") return applicationVersion_;
    if (key == "ipAddress") return ipAddress_;
    return Object::valueForKey(key);
}

}  // namespace webservice

/*
 * Takes a copy of the current device at construction and turns it into two forms: the message sent
 * with a login and a line of text. Both forms read the same inherited getters, so they agree.
 */
#include "webservice/RDevice.h"

namespace webservice {

// The base is copied from what device() points to, so that pointer must not be null here.
RDevice::RDevice() : ZDRDevice(*ZDRDevice::device()) {}

std::shared_ptr<types_Device> RDevice::soapDevice() const {
    auto device = std::make_shared<types_Device>();
    device->setPlatform(types_Device_platformFromString(platform()));
    device->setType(types_Device_typeFromString(type()));
    device->setOsName(osName());
    device->setOsVersionNumber(osVersionNumber());
    device->setOsVersion(osVersion());
    device->setManufacturer(manufacturer());
    device->setModel(model());
    device->setIpAddress(ipAddress());
    device->setApplicationVersion(applicationVersion());
    return device;
}

std::string RDevice::description() const {
    return "<" + className() + "> osName=" + osName() + " osVersionNumber=" + std::to_string(osVersionNumber()) +
           " osVersion=" + osVersion() + " manufacturer=" + manufacturer() + " model=" + model() + " platform=" +
           platform() + " type=" + type() + " ipAddress=" + ipAddress() + " applicationVersion=" + applicationVersion();
}

}  // namespace webservice

#pragma once
#include <memory>
#include <string>
#include "foundation/ZDRDevice.h"
#include "webservice/TypesSchema.h"

namespace webservice {

// A snapshot of the device facts taken when it is made (a ZDRDevice of the current device, which holds the
// facts and their key-value reading), and their message form for the login request. A plain value: neither
// stored nor synchronised; the login makes one per run.
class RDevice : public ZDRDevice {
public:
    // The facts of a new ZDRDevice.
    RDevice();

    // The message form: platform and type through their enumerations ("IOS", "SMARTPHONE", "TABLET"; any
    // other text gives code 0, which is not written), the other values unchanged.
    std::shared_ptr<types_Device> soapDevice() const;
    // "<class> osName=... osVersionNumber=... osVersion=... manufacturer=... model=... platform=... type=...
    // ipAddress=... applicationVersion=...".
    std::string description() const;
};

}  // namespace webservice

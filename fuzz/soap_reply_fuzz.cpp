// SOAP replies and faults: a reply is parsed the safe way, its body's first element read as one of the
// service's reply classes (chosen by the first input byte) and written out again, and, whatever its name, read as a
// fault too.
#include <libxml/tree.h>
#include "FuzzSupport.h"
#include "platform/Xml.h"
#include "webservice/CheckoutServiceMessages.h"
#include "webservice/SOAPFault.h"
#include "webservice/SoapReply.h"
#include "webservice/TypesSchema.h"

using namespace webservice;

namespace {
const SoapClass& declaredClass(uint8_t choice) {
    switch (choice % 6) {
        case 0: return CheckoutService_getDeliveryInformationResponse::messageClass();
        case 1: return CheckoutService_getSummaryResponse::messageClass();
        case 2: return CheckoutService_placeOrderResponse::messageClass();
        case 3: return types_Order::messageClass();
        case 4: return types_Shop::messageClass();
        default: return types_User::messageClass();
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::quietLog();
    if (size < 1) return 0;
    std::string_view text = fuzzsupport::text(data + 1, size - 1);
    platform::ErrorPtr error;
    auto doc = parseSoapReply(text, &error);
    if (!doc) return 0;
    const _xmlNode* node = doc->root();
    if (platform::xml::name(node) == "Envelope") {
        const _xmlNode* body = platform::xml::child(node, "Body");
        node = body ? platform::xml::firstElement(body) : nullptr;
    }
    if (!node) return 0;
    if (auto message = deserializeDeclared(declaredClass(data[0]), node, &error)) {
        // What was read writes out again (the writer meets every value the reader can make).
        xmlFreeNode(message->xmlNodeForDoc(doc->doc(), "echo", ""));
    }
    if (auto fault = SOAPFault::deserializeNode(node)) {
        auto faultError = errorFromSOAPFault(fault.get());
        (void)fault->simpleFaultString();
        (void)faultError->description();
    }
    return 0;
}

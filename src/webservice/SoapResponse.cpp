/*
 * Narrows what a binding returned to one reply object or one error. Whichever way an instance is
 * made, the checks run from the outside in (response, its error, its list of parts, the part), and
 * the first that fails stores its error and ends the work, leaving bodyPart_ null.
 */
#include "webservice/SoapResponse.h"

#include "webservice/AsyncLoader.h"
#include "webservice/SOAPFault.h"

namespace webservice {

std::shared_ptr<SoapResponse> SoapResponse::soapResponseWithBindingResponse(const std::shared_ptr<platform::Object>& response) {
    return std::make_shared<SoapResponse>(response);
}

SoapResponse::SoapResponse(const std::shared_ptr<platform::Object>& bindingResponse) {
    // The cast also yields null for a null argument, so a missing response and one of another type
    // get the same error.
    auto response = std::dynamic_pointer_cast<SoapBindingResponse>(bindingResponse);
    if (!response) {
        error_ = loaderError(kLoaderErrorBindingResponse);
        return;
    }
    if (auto error = response->error()) {
        error_ = std::move(error);
        return;
    }
    initWithBodyParts(response->bodyParts());
}

SoapResponse::SoapResponse(const std::optional<SoapBindingResponse::BodyParts>& bodyParts) { initWithBodyParts(bodyParts); }

std::shared_ptr<SoapResponse> SoapResponse::withBodyPart(const std::shared_ptr<platform::Object>& part) {
    // make_shared cannot reach the private default constructor.
    std::shared_ptr<SoapResponse> response(new SoapResponse());
    response->initWithBodyPart(part);
    return response;
}

void SoapResponse::initWithBodyParts(const std::optional<SoapBindingResponse::BodyParts>& bodyParts) {
    // Checked before front(), which needs a non-empty list.
    if (!bodyParts || bodyParts->size() != 1) {
        error_ = loaderError(kLoaderErrorBodyParts);
        return;
    }
    initWithBodyPart(bodyParts->front());
}

void SoapResponse::initWithBodyPart(const std::shared_ptr<platform::Object>& part) {
    if (auto fault = std::dynamic_pointer_cast<SOAPFault>(part)) {
        error_ = errorFromSOAPFault(fault.get());
        return;
    }
    if (!part) {
        error_ = loaderError(kLoaderErrorBodyParts);
        return;
    }
    bodyPart_ = part;
}

}  // namespace webservice

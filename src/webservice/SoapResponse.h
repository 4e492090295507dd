#pragma once
#include <memory>
#include "platform/Error.h"
#include "platform/Object.h"
#include "webservice/SoapBinding.h"

namespace webservice {

// The result of one SOAP call reduced to exactly one reply object or one error: a binding error wins over
// any body parts; no or several body parts give "BODYPARTS"; a single fault record gives its "SOAP" error.
class SoapResponse : public platform::Object {
public:
    static std::shared_ptr<SoapResponse> soapResponseWithBindingResponse(const std::shared_ptr<platform::Object>& response);
    explicit SoapResponse(const std::shared_ptr<platform::Object>& bindingResponse);
    explicit SoapResponse(const std::optional<SoapBindingResponse::BodyParts>& bodyParts);
    static std::shared_ptr<SoapResponse> withBodyPart(const std::shared_ptr<platform::Object>& part);

    const std::shared_ptr<platform::Object>& bodyPart() const { return bodyPart_; }
    void setBodyPart(std::shared_ptr<platform::Object> part) { bodyPart_ = std::move(part); }
    const platform::ErrorPtr& error() const { return error_; }
    void setError(platform::ErrorPtr error) { error_ = std::move(error); }

private:
    SoapResponse() = default;
    void initWithBodyParts(const std::optional<SoapBindingResponse::BodyParts>& bodyParts);
    void initWithBodyPart(const std::shared_ptr<platform::Object>& part);

    std::shared_ptr<platform::Object> bodyPart_;
    platform::ErrorPtr error_;
};

}  // namespace webservice

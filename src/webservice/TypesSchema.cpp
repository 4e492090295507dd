/*
 * Expands one message table twice, to define its classes and then to register them, and adds
 * comparison and date helpers for periods.
 */
#include "webservice/TypesSchema.h"
#include "webservice/detail/SoapFieldBuilders.h"

namespace webservice {

#include "webservice/detail/SoapDefinePass.h"
#include "webservice/TypesSchema.def"
#include "webservice/detail/SoapEndPass.h"

void registerTypesSchema() {
#include "webservice/detail/SoapRegisterPass.h"
#include "webservice/TypesSchema.def"
#include "webservice/detail/SoapEndPass.h"
}

}  // namespace webservice

namespace webservice {

bool types_Period::isEqualToPeriod(const types_Period& other) const {
    // A period lacking a bound equals nothing, not even itself, whereas startDate and endDate read
    // a missing bound as 0.
    if (!start() || !end() || !other.start() || !other.end()) return false;
    return *start() == *other.start() && *end() == *other.end();
}

::platform::Date types_Period::startDate() const { return ::platform::Date(double(start().value_or(0)) / 1000.0); }

::platform::Date types_Period::endDate() const { return ::platform::Date(double(end().value_or(0)) / 1000.0); }

}  // namespace webservice

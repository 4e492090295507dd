/*
 * Parses text once as a 32-bit integer, which the narrower readings then cut to their low bits.
 */
#include "webservice/StringValues.h"
#include "platform/soap/SoapBaseTypes.h"

namespace webservice {

int32_t longValue(std::string_view text) { return platform::soap::leadingInt32(text); }
// "200" gives -56 here but 200 in unsignedCharValue.
int8_t charValue(std::string_view text) { return int8_t(uint8_t(uint32_t(longValue(text)))); }
uint8_t unsignedCharValue(std::string_view text) { return uint8_t(uint32_t(longValue(text))); }
int16_t shortValue(std::string_view text) { return int16_t(uint16_t(uint32_t(longValue(text)))); }

}  // namespace webservice

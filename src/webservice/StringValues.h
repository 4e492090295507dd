#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include "platform/soap/SoapText.h"

namespace webservice {

// Integer readings of a text, for fault readers and project code: the leading decimal integer (leading white
// space and a sign allowed, 0 without digits, saturated at the 32-bit limits), and its low bits.
int32_t longValue(std::string_view text);
int8_t charValue(std::string_view text);
uint8_t unsignedCharValue(std::string_view text);
int16_t shortValue(std::string_view text);

// A string for an XML attribute value (unchanged) and for element content given to the libxml2 calls that
// parse entity references ("&" escaped once).
using platform::soap::xmlAttributeString;
using platform::soap::xmlElementString;

}  // namespace webservice

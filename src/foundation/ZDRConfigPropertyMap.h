#pragma once
#include <string>
#include "foundation/ZDROrderedDictionary.h"
#include "platform/Value.h"

// The configurable properties of articles in the domain model, in their order.
class ZDRConfigPropertyMap : public ZDROrderedDictionary<std::string, platform::Value> {
public:
    using ZDROrderedDictionary::ZDROrderedDictionary;
};

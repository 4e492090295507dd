#pragma once
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include "platform/Error.h"
#include "platform/xmlbinding/XmlBinding.h"

namespace config {

// The XML bindings of the configuration files (shop configuration, application configuration): one class per
// schema type, described once in a table (ShopConfiguration.def, ApplicationConfiguration.def) and read and
// written by the platform's XML binding runtime, the same runtime as the SOAP messages'. Reading is lenient:
// a child whose xsi:type names no class of the binding, or one that is neither the declared type nor derived
// from it, is left out (a list keeps its other entries, a single field stays empty) and the rest is read.

// Root of every configuration binding class.
class XmlBindingObject : public platform::XmlObject {
public:
    static constexpr const char* kXmlFamily = "config";
    static void registerXmlFamily();
};

// Every class of both configuration bindings into the closed registry, once per process. Every read calls
// it first; start-up calls it through registerConfigClasses.
void registerConfigBindingClasses();

}  // namespace config

#pragma once

namespace webservice {

// Enters the SOAP message classes of the shop's schemas into their closed registry and the services'
// namespace prefixes into the namespace registry, at start-up rather than on the first reply read. Called
// once, after config::registerConfigClasses().
void registerWebserviceClasses();

}  // namespace webservice

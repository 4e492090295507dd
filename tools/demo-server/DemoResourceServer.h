#pragma once
#include <map>
#include <string>
#include "DemoCatalogue.h"

namespace httplib {
class Server;
}

namespace demo {

class DemoServer;

// The resource fetch of the demo server, answered from its catalogue (the records of a domain are those of
// the sync domain with the same id):
//   GET  <path>?resourceName=<name>&tenantId=<t>&domainId=<d>&instanceId=<key>[&<arg>=<value>...]
//        one record: 200 with its bytes (the variant that the extra arguments name, else the default one),
//        404 when there is none, 400 for a request that names no resource, domain or key;
//   POST <path>?resourceName=<name>&tenantId=<t>&domainId=<d>
//        body: u32 count, then per key its record form and its variant as a 1-byte string; answer: u32
//        count, then per key the key as sent, a status byte (0 found, 2 not found) and for 0 the record
//        as u32 length and bytes. A body that does not parse gets 400.
// <path> is any path ending in "/resource" ("/local/resource" in the demo bundle's configuration).
struct ResourceAnswer {
    int status = 200;
    std::string body;
};
using QueryParams = std::multimap<std::string, std::string>;
ResourceAnswer answerResource(const DemoCatalogue& catalogue, const QueryParams& params);
ResourceAnswer answerBulkResource(const DemoCatalogue& catalogue, const QueryParams& params, const std::string& body);

// Adds both routes to the server; they read the owner's catalogue under its lock.
void addResourceRoutes(httplib::Server& server, DemoServer& owner);

}  // namespace demo

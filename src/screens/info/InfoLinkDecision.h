#pragma once
#include <string>

// Which addresses the information screens may act on. Addresses come from the configuration and from synced
// content, so they are outside input: only the application's own URLs, web addresses and the phone and mail
// schemes are followed; anything else (a local file, a script, an unknown scheme) is refused with a message.
// Every link decision of these screens goes through here. Main thread only.
namespace infolinks {

enum class Kind { Application, Web, Phone, Mail, Refused };
Kind kindOf(const std::string& url);
// Opens an allowed address: an application URL through the URL navigator (animated), anything else through
// the system for phone, mail and map links, the navigator for the rest; a refused address shows
// "link_not_allowed" and opens nothing. Answers whether it opened.
bool open(const std::string& url);
// Hands an allowed address straight to the system (the user confirmed leaving the application).
bool openOutside(const std::string& url);

}  // namespace infolinks

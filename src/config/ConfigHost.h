#pragma once
#include <memory>
#include <optional>
#include <string>
#include "platform/Error.h"
#include "platform/Value.h"

namespace config {

class ZDRApplicationConfig;

// The part list of the current shop record: which article identifiers may be parts of a configured list
// position.
class ProjectPartList {
public:
    virtual ~ProjectPartList() = default;
    virtual bool partListContainsIdent(const platform::Value& ident) const = 0;
};

// What the configuration needs of the application around it: the application delegate, the local user and
// the sync loader live in higher libraries, which implement this interface (the application shell does).
// Every call comes on the main thread. The configuration objects keep only a weak reference to their host:
// the host owns them.
class ConfigHost {
public:
    virtual ~ConfigHost() = default;

    // The shop configuration name (file name without ".xml") of the local user; none while it has none.
    virtual std::optional<std::string> localUserShopConfig() = 0;

    // The application configuration of the process.
    virtual std::shared_ptr<ZDRApplicationConfig> applicationConfig() = 0;

    // The sync loader's alert text for an error of the synchroniser (chosen by the error's code; a null
    // error gives the generic sync failure text).
    virtual std::string syncMessageFromError(const platform::Error* error) = 0;

    // The part list of the current shop record; null while no shop is loaded or it has no part list.
    virtual std::shared_ptr<const ProjectPartList> shopPartList() { return nullptr; }
};

}  // namespace config

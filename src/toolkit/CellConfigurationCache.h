#pragma once
#include <map>
#include <memory>
#include <string>

namespace config {
class ZDRConfigurationContainer;
}

// The cell configurations a list screen or its data source has asked for, by name: each is built once from the
// lists' shop configuration (ZDRConfigurationContainer::configurationWithName) and then handed out again, so
// the cells of one list share one configuration. Owned by the screen or the data source; main thread only.
class CellConfigurationCache {
public:
    const std::shared_ptr<config::ZDRConfigurationContainer>& configurationWithName(const std::string& name);
    size_t size() const { return configurations_.size(); }
    void clear() { configurations_.clear(); }

private:
    std::map<std::string, std::shared_ptr<config::ZDRConfigurationContainer>> configurations_;
};

#pragma once
#include <cstdint>
#include "toolkit/ZDRTableViewDataSource.h"

// The data source of the account's list tables: the base's, with a mode (0 unless set; nothing sets it) that
// the list detail's suggestion rows read. Main thread only.
class AccountDataSource : public ZDRTableViewDataSource {
public:
    using ZDRTableViewDataSource::ZDRTableViewDataSource;
    int32_t mode() const { return mode_; }
    void setMode(int32_t mode) { mode_ = mode; }
    long numberOfRowsInSection(platform::UITableView& table, long section) override;

private:
    int32_t mode_ = 0;
};

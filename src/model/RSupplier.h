#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "model/ModelRecord.h"
#include "model/RPage.h"

// A supplier (resource 28): its name, an optional page and its departments (u32 count, u32 ids).
class RSupplier final : public ModelRecord {
public:
    explicit RSupplier(ZDRReader& reader);
    RSupplier(std::string name, RPagePtr page, std::vector<uint32_t> departmentIds)
        : name_(std::move(name)), page_(std::move(page)), departmentIds_(std::move(departmentIds)) {}
    const std::string& name() const { return name_; }
    const RPagePtr& page() const { return page_; }
    // (Spelled as the screens know it.)
    const std::vector<uint32_t>& departmenIds() const { return departmentIds_; }
    void writeToWriter(ZDRWriter& writer) const override;

private:
    std::string name_;
    RPagePtr page_;
    std::vector<uint32_t> departmentIds_;
};

// One information page (resource 30), keyed by its information id.
class RInformation final : public ModelRecord {
public:
    explicit RInformation(ZDRReader& reader);
    explicit RInformation(RPagePtr page) : page_(std::move(page)) {}
    const RPagePtr& page() const { return page_; }
    void writeToWriter(ZDRWriter& writer) const override;

private:
    RPagePtr page_;
};

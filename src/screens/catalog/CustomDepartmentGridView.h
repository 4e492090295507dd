#pragma once
#include <memory>
#include "platform/ui/UILabel.h"
#include "screens/catalog/AsyncGridView.h"

// The customer's department tile: the plain tile with a caption along its bottom edge that names the
// department (30 points high, as wide as the tile, over the picture; white ground, centred bold text of 11
// points in the customer's blue, as many lines as it needs; a name too wide for one line breaks at its soft
// hyphens, not inside a word). The class-override lookup puts it in the plain tile's place. Main thread only.
class CustomDepartmentGridView : public DepartmentGridView {
public:
    static constexpr double kCaptionHeight = 30;

    explicit CustomDepartmentGridView(const platform::CGRect& frame = platform::CGRectZero);

    void setDepartment(const RecordPtr<RDepartment>& record) override;
    void setAggregateObject(const std::shared_ptr<AggregateObject>& object) override;
    const std::shared_ptr<platform::UILabel>& label() const { return label_; }
    void layoutSubviews() override;

private:
    void showName();

    std::shared_ptr<platform::UILabel> label_;
};

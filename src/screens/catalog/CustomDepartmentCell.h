#pragma once
#include <memory>
#include <vector>
#include "model/AggregateListeners.h"
#include "platform/Subscription.h"
#include "screens/common/CustomTableViewCell.h"

class AggregateObject;

// The customer's drawn department row: the icon panel and icon as an article row has them, and the
// department's name in bold 18, vertically centred and cut at the tail within (W − 115, H − 6). No price,
// unit or button. It listens to its department and icon (registrations follow the binding, moved when the
// content is updated right after it). Main thread only.
class CustomDepartmentCell : public CustomTableViewCell, public DepartmentListener, public IconListener {
public:
    CustomDepartmentCell();
    ~CustomDepartmentCell() override;

    void drawStaticCellContent(platform::CGContext& context, const platform::CGRect& bounds) override;
    void updateContentView(platform::UIView& contentView) override;
    void layoutSubviews() override;
    void prepareForReuse() override;

    void updatedDepartment(const RecordPtr<RDepartment>& department, AggregateObject& aggregate) override;
    void updatedIcon(const RecordPtr<RImage>& icon, AggregateObject& aggregate) override;

    std::string className() const override { return "CustomDepartmentCell"; }

private:
    void followBinding();
    void unsubscribe();

    std::vector<platform::Subscription> subscriptions_;  // to the aggregate at listenedToAddress_
    AggregateObject* listenedToAddress_ = nullptr;
};

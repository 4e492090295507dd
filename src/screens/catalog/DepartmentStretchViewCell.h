#pragma once
#include <memory>
#include <string>
#include "model/AggregateListeners.h"
#include "platform/Subscription.h"
#include "screens/common/StretchViewCell.h"
#include "toolkit/AsyncImageSlot.h"

class AggregateDepartment;
class ScreenPartServices;

// A panel of the department stretch screen: a sub-department's name, and for a child of the shop's root the
// picture the department icon override chooses for it (a bundle image, or a PDF drawn at the picture's size).
// A department without such a picture shows its own icon in the middle of the panel (at most 60 % of its
// smaller side, decoded at that size on the picture workers), so that a department with an icon is never a
// plain dark panel.
// A PDF is drawn again whenever the panel's size changes: the record often arrives while the panel is still
// 10 x 10 points, and a picture drawn that small would be blown up into a blur. It is one of its department's
// department listeners while it holds it (a kept handle).
class DepartmentStretchViewCell : public StretchViewCell, public DepartmentListener, public IconListener {
public:
    using StretchViewCell::StretchViewCell;

    const std::shared_ptr<AggregateDepartment>& department() const { return department_; }
    // Another department: leaves the previous one's listeners, joins the new one's, and shows its record at
    // once when it is there.
    void setDepartment(const std::shared_ptr<AggregateDepartment>& department);
    // The screen's parts, which hand out the department icon override (asked at each record: a sync
    // replaces it). Set before the department.
    void setParts(std::weak_ptr<ScreenPartServices> parts) { parts_ = std::move(parts); }
    void updatedDepartment(const RecordPtr<RDepartment>& record, AggregateObject& aggregate) override;
    void updatedIcon(const RecordPtr<RImage>& icon, AggregateObject& aggregate) override;
    void layoutSubviews() override;
    // Whether the panel shows its department's own icon (no override picture).
    bool showsOwnIcon() const { return ownIcon_; }

private:
    void subscribe();
    void drawPdfPicture();
    void showOwnIcon();

    std::shared_ptr<AggregateDepartment> department_;
    std::weak_ptr<ScreenPartServices> parts_;
    platform::Subscription listening_, iconListening_;
    bool ownIcon_ = false;
    AsyncImageSlot iconSlot_;
    // The override's PDF, and the size it was last drawn at.
    std::string pdfPath_;
    platform::CGSize pdfSize_{0, 0};
};

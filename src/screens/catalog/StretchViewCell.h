#pragma once
#include <memory>
#include <string>
#include "model/AggregateListeners.h"
#include "platform/Subscription.h"
#include "platform/ui/UIControl.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"

class AggregateDepartment;

// One panel of a stretch screen: a picture filling the panel (clipped) and a title on an orange label centred
// on it (bold 18 points, white, the label fitted to its text and grown by 2 points on every side). The panel
// is made 10 x 10 points; the accordion sizes it. `url` is the owner's to use. Main thread only.
class StretchViewCell : public platform::UIControl {
public:
    explicit StretchViewCell(const platform::CGRect& frame = platform::CGRectMake(0, 0, 10, 10));

    const std::shared_ptr<platform::UIImageView>& backgroundImageView() const { return backgroundImageView_; }
    const std::shared_ptr<platform::UILabel>& titleLabel() const { return titleLabel_; }
    const std::string& title() const { return title_; }
    // Shows a new title and fits the label to it; the same title again changes nothing.
    void setTitle(const std::string& title);
    const std::string& url() const { return url_; }
    void setUrl(std::string url) { url_ = std::move(url); }

private:
    std::shared_ptr<platform::UIImageView> backgroundImageView_;
    std::shared_ptr<platform::UILabel> titleLabel_;
    std::string title_;
    std::string url_;
};

// A panel of the department stretch screen: a sub-department's name, and for a child of the shop's root the
// picture the department icon override chooses for it (a bundle image, or a PDF drawn at the picture's size).
// A PDF is drawn again whenever the panel's size changes: the record often arrives while the panel is still
// 10 x 10 points, and a picture drawn that small would be blown up into a blur. It is one of its department's
// department listeners while it holds it (a kept handle).
class DepartmentStretchViewCell : public StretchViewCell, public DepartmentListener {
public:
    using StretchViewCell::StretchViewCell;

    const std::shared_ptr<AggregateDepartment>& department() const { return department_; }
    // Another department: leaves the previous one's listeners, joins the new one's, and shows its record at
    // once when it is there.
    void setDepartment(const std::shared_ptr<AggregateDepartment>& department);
    void updatedDepartment(const RecordPtr<RDepartment>& record, AggregateObject& aggregate) override;
    void layoutSubviews() override;

private:
    void subscribe();
    void drawPdfPicture();

    std::shared_ptr<AggregateDepartment> department_;
    platform::Subscription listening_;
    // The override's PDF, and the size it was last drawn at.
    std::string pdfPath_;
    platform::CGSize pdfSize_{0, 0};
};

#include "screens/checkout/CheckoutRemarkViewController.h"
#include "foundation/ZDRLocalization.h"
#include "screens/checkout/CheckoutProcessor.h"
#include "screens/checkout/CheckoutTextAreaTableViewCell.h"
#include "screens/checkout/CheckoutTextFieldTableViewCell.h"
#include "screens/checkout/CustomCheckoutModel.h"
#include "platform/ThreadChecker.h"

void CheckoutRemarkViewController::didInitWithModel() {
    initializeRemark();
    setupMode();
}

void CheckoutRemarkViewController::initializeRemark() {
    SC_ASSERT_MAIN_THREAD();
    auto templates = model()->orderCommentTemplates();
    auto held = model()->orderComments();
    std::vector<std::shared_ptr<webservice::types_OrderComment>> comments;
    for (const auto& comment : templates) {
        if (!comment) continue;
        for (const auto& old : held)
            if (old && old->id_() && comment->id_() && *old->id_() == *comment->id_()) comment->setText(old->text());
        comments.push_back(comment);
    }
    model()->setOrderComments(std::move(comments));
}

void CheckoutRemarkViewController::setupMode() {
    setupViewWithTitel(ZDRLocalizedString("remark"), kButtonBack, kButtonNext, kButtonAbort, kButtonNone, 0);
}

CheckoutDataSourceConfiguration CheckoutRemarkViewController::dataSourceConfigurationForRemarkAtIndexPath(
    const platform::NSIndexPath& path) {
    SC_ASSERT_MAIN_THREAD();
    CheckoutDataSourceConfiguration form;
    auto comments = model()->orderComments();
    form.numberOfSectionsInTableView = int32_t(comments.size());
    if (path.section < 0 || size_t(path.section) >= comments.size() || !comments[size_t(path.section)]) {
        form.titleForHeaderInSection = ZDRLocalizedString("not_set");
        return form;
    }
    const auto& comment = comments[size_t(path.section)];
    form.titleForHeaderInSection = comment->name();
    form.numberOfRowsInSection = 1;
    auto& row = form.cellConfiguration;
    if (comment->type() == 1)
        row.cellClass = &checkoutCellClass<CheckoutTextFieldTableViewCell>("CheckoutTextFieldTableViewCell");
    else if (comment->type() == 2)
        row.cellClass = &checkoutCellClass<CheckoutTextAreaTableViewCell>("CheckoutTextAreaTableViewCell");
    row.target = platform::Value(std::static_pointer_cast<platform::Object>(comment));
    return form;
}

void CheckoutRemarkViewController::nextButtonAction() {
    deselectCell();
    if (auto processor = checkoutProcessor()) processor->nextWithTransitionType(CheckoutProcessor::kForward);
}

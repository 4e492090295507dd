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

// A field the user already filled in this checkout: the same id, or, for fields without ids (a model may hand
// out new ones on every call), the same place under the same caption and kind. The step made anew, after back to
// the voucher and next again, would otherwise start empty and the typed reference would be sent no more.
namespace {
bool remarkTakesTextOf(const webservice::types_OrderComment& field, size_t index,
                       const std::shared_ptr<webservice::types_OrderComment>& filled, size_t filledIndex) {
    if (!filled) return false;
    if (field.id_() || filled->id_()) return field.id_() && filled->id_() && *field.id_() == *filled->id_();
    return index == filledIndex && field.name() == filled->name() && field.type() == filled->type();
}
}  // namespace

void CheckoutRemarkViewController::initializeRemark() {
    SC_ASSERT_MAIN_THREAD();
    auto templates = model()->orderCommentTemplates();
    auto held = model()->orderComments();
    std::vector<std::shared_ptr<webservice::types_OrderComment>> comments;
    for (size_t index = 0; index < templates.size(); ++index) {
        const auto& comment = templates[index];
        if (!comment) continue;
        for (size_t at = 0; at < held.size(); ++at)
            if (remarkTakesTextOf(*comment, index, held[at], at)) comment->setText(held[at]->text());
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

/*
 * Answers the page shell's questions from the department and the container the base grid holds,
 * keeping no state of its own. The id needs only the aggregate, while the children's ids and the
 * title need its loaded record and are empty until then.
 */
#include "screens/catalog/DepartmentGridControllerIPad.h"
#include "config/ZDRConfiguredBar.h"
#include "model/AggregateDepartment.h"
#include "model/RDepartment.h"
#include "platform/MainLoop.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/URLNavigator.h"
#include "screens/catalog/AsyncGridView.h"
#include "shell/ZDRConfiguredBarViewController.h"
#include "toolkit/services/NavigationServices.h"

std::optional<uint32_t> DepartmentGridControllerIPad::id() const {
    if (!department()) return std::nullopt;
    // An ident of another kind than the 32-bit one gives no id.
    if (auto id32 = std::dynamic_pointer_cast<const ZDRIdent32>(department()->ident())) return id32->id32();
    return std::nullopt;
}

std::vector<uint32_t> DepartmentGridControllerIPad::childrenIds() const {
    auto record = department() ? department()->department() : nullptr;
    return record ? record->childrenIds() : std::vector<uint32_t>{};
}

bool DepartmentGridControllerIPad::instanceLoaded() const { return department() && department()->department() != nullptr; }

std::shared_ptr<platform::UIView> DepartmentGridControllerIPad::departmentViewForIndex(size_t index) {
    if (!containerView()) return nullptr;
    size_t seen = 0;
    // The cast comes first, so other children do not advance the count: with shelf, tile A, shelf,
    // tile B, index 1 gives B.
    for (const auto& child : containerView()->childViews())
        if (std::dynamic_pointer_cast<DepartmentGridView>(child) && seen++ == index) return child;
    return nullptr;
}

void DepartmentGridControllerIPad::setupTitle() {
    // The top screen, its bar and the record are looked up when the posted block runs, not when
    // setupTitle is called.
    platform::MainLoop::post(weak_from_this(), [this] {
        auto navigation = services().navigation();
        auto top = navigation ? navigation->navigator().topViewController() : nullptr;
        auto bar = top ? std::dynamic_pointer_cast<ZDRConfiguredBarViewController>(top->navigationController()) : nullptr;
        if (!bar) return;
        auto record = department() ? department()->department() : nullptr;
        bar->setNavigationBarTitle(record ? record->name() : std::string(), true);
        if (auto configured = bar->navBar()) configured->hideCompanyLogo(false, true);
    });
}

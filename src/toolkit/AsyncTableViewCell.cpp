/*
 * Keeps a list cell's element and row under one lock and turns a newly bound element into a redraw
 * and a content update. setAggregateObject stores the pair and calls setNeedsRefresh, whose two
 * steps pass through onMain, so they run at once on the main thread and are posted from elsewhere.
 * Drawing later reads the row back through the locking accessor.
 */
#include "toolkit/AsyncTableViewCell.h"
#include "platform/MainLoop.h"
#include "platform/RunLoop.h"
#include "platform/Mutex.h"
#include "toolkit/services/ServicesOf.h"

std::optional<ScreenServices> AsyncTableViewCellDelegate::cellServices() const {
    if (auto* screen = dynamic_cast<const ScreenViewController*>(this)) return screen->services();
    return std::nullopt;
}

AsyncTableViewCell::AsyncTableViewCell(platform::UITableViewCellStyle style, std::string reuseIdentifier)
    : FastDrawingTableViewCell(style, std::move(reuseIdentifier)) {}

void AsyncTableViewCell::setAggregateObject(const DatasourceElementPtr& element, uint32_t rowIndex) {
    platform::MutexLock guard(mutex_);
    if (element == object_) return;
    object_ = element;
    rowIndex_ = rowIndex;
    // On the main thread updateContentView runs inside this call with the lock still held; a
    // subclass that reads object() or rowIndex() there locks again, which works because the mutex
    // is recursive.
    setNeedsRefresh();
}

ScreenServices AsyncTableViewCell::services() const {
    if (services_) return *services_;
    if (auto owner = delegate())
        if (auto theirs = owner->cellServices()) return *theirs;
    return servicesNear(*this);
}

void AsyncTableViewCell::offerServices(const ScreenServices& offered) {
    // Handed-in services that carry no store do not block an offer: services() returns them, the
    // store test fails and they are replaced.
    if (offered.store() && !services().store()) services_ = offered;
}

DatasourceElementPtr AsyncTableViewCell::object() const {
    platform::MutexLock guard(mutex_);
    return object_;
}

uint32_t AsyncTableViewCell::rowIndex() const {
    platform::MutexLock guard(mutex_);
    return rowIndex_;
}

void AsyncTableViewCell::setRowIndex(long row) {
    platform::MutexLock guard(mutex_);
    rowIndex_ = uint32_t(row);
}

void AsyncTableViewCell::setNeedsRefresh() {
    doRefreshBackground();
    doUpdateContentView();
}

void AsyncTableViewCell::doRefreshBackground() { onMain(&AsyncTableViewCell::refreshBackgroundNow); }
void AsyncTableViewCell::doUpdateContentView() { onMain(&AsyncTableViewCell::updateContentViewNow); }

void AsyncTableViewCell::onMain(void (AsyncTableViewCell::*step)()) {
    if (platform::RunLoop::isMainThread()) {
        (this->*step)();
        return;
    }
    // The posted step carries a weak reference, so a cell released before its turn is skipped
    // instead of being kept alive.
    std::weak_ptr<AsyncTableViewCell> weak = std::static_pointer_cast<AsyncTableViewCell>(shared_from_this());
    platform::MainLoop::post([weak, step] {
        if (auto self = weak.lock()) ((*self).*step)();
    });
}

void AsyncTableViewCell::refreshBackgroundNow() { redraw(); }
void AsyncTableViewCell::updateContentViewNow() { updateContentView(*contentView()); }

void AsyncTableViewCell::drawContentView(const platform::CGRect&, bool highlighted) {
    auto* context = platform::UIGraphicsGetCurrentContext();
    if (!context) return;
    auto background = backgroundView();
    drawBackground(*context, background ? background->bounds() : platform::CGRectZero, rowIndex(), highlighted);
}

void AsyncTableViewCell::prepareForReuse() {
    FastDrawingTableViewCell::prepareForReuse();
    // With no element bound, binding the same one again passes the identity check and refreshes
    // the reused cell. The row keeps its old value until then.
    platform::MutexLock guard(mutex_);
    object_.reset();
}

#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include "platform/ui/CGContext.h"
#include "model/AsynchronousDatasourceElement.h"
#include "toolkit/FastDrawingTableViewCell.h"
#include "toolkit/ZDRTableViewAdditions.h"
#include "toolkit/services/ScreenServices.h"
#include "platform/Mutex.h"

class AsyncTableViewCell;

// The screen or data source that handles what is done inside a list cell. Held weakly.
class AsyncTableViewCellDelegate {
public:
    virtual ~AsyncTableViewCellDelegate() = default;
    // A control inside the cell was used.
    virtual void actionOccurredForCell(AsyncTableViewCell& cell, platform::Object* sender) = 0;
    // The cell must offer no changes.
    virtual bool isReadOnly() const { return false; }
    // The application's services for the cells it is the delegate of: a screen's own; nothing to say otherwise
    // (the cell then asks the screen it shows in).
    virtual std::optional<ScreenServices> cellServices() const;
};

// The base of the list cells: a fast-drawing cell bound to one element and its row, which redraws itself on the
// main thread whenever it is told that its element changed (setNeedsRefresh, from any thread: the redraw and the
// content update are posted to the main thread without waiting when asked elsewhere).
//
// The binding is guarded by the cell's own lock; drawing and content updates run on the main thread. Subclasses
// draw their background (drawBackground) and bring their content view up to date (updateContentView).
class AsyncTableViewCell : public FastDrawingTableViewCell, public ZDRRowIndexedCell {
public:
    explicit AsyncTableViewCell(platform::UITableViewCellStyle style = platform::UITableViewCellStyle::Default,
                                std::string reuseIdentifier = {});

    // Binds the element (when it differs from the bound one by identity: also the row, and a refresh follows).
    // Binding the bound element again changes nothing, the row included.
    void setAggregateObject(const DatasourceElementPtr& element, uint32_t rowIndex);
    DatasourceElementPtr object() const;
    uint32_t rowIndex() const;
    // Set again before display by the zebra colouring.
    void setRowIndex(long row) override;
    std::shared_ptr<AsyncTableViewCellDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::weak_ptr<AsyncTableViewCellDelegate>& delegate) { delegate_ = delegate; }

    // The application's services for what the cell reads and the parts it makes (the basket its button shows,
    // whether prices show): those handed in (setServices), else its delegate's (cellServices), else those of
    // the screen it shows in. None for a cell outside all three, which then reads as with no basket and no
    // user. Main thread.
    ScreenServices services() const;
    void setServices(ScreenServices services) { services_ = std::move(services); }
    // Takes the offered services when the cell finds no store access of its own: what a list does for the cells
    // it makes, before they are in its table (and so in a screen), with those of the screen its table shows in.
    void offerServices(const ScreenServices& offered);

    // doRefreshBackground, then doUpdateContentView.
    void setNeedsRefresh();
    void doRefreshBackground();
    void doUpdateContentView();

    void drawContentView(const platform::CGRect& rect, bool highlighted) override;
    // The background of the bounds given (the background view's, zero without one) for the row.
    virtual void drawBackground(platform::CGContext& context, const platform::CGRect& bounds, uint32_t rowIndex,
                                bool highlighted) = 0;
    virtual void updateContentView(platform::UIView& contentView) = 0;

    // Releases the bound element.
    void prepareForReuse() override;

private:
    // Runs the step on the main thread: now when called there, else posted for later.
    void onMain(void (AsyncTableViewCell::*step)());
    void refreshBackgroundNow();
    void updateContentViewNow();

    mutable platform::RecursiveMutex mutex_;
    DatasourceElementPtr object_ SC_GUARDED_BY(mutex_);
    uint32_t rowIndex_ SC_GUARDED_BY(mutex_) = 0;
    std::weak_ptr<AsyncTableViewCellDelegate> delegate_;
    std::optional<ScreenServices> services_;
};

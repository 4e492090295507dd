#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include "model/RDocumentInfo.h"
#include "model/Receivers.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UITableViewCell.h"

namespace platform {
class UILabel;
class UIProgressView;
}  // namespace platform
class DocumentManager;
class ZDRButton;

// What the documents list does for its cells: start or cancel the download of a row, and the manager the cells
// follow for their progress. Main thread.
class DocumentsSourceProtocol {
public:
    virtual ~DocumentsSourceProtocol() = default;
    virtual void loadDocument(int32_t row) = 0;
    virtual void cancelLoad(int32_t row) = 0;
    virtual std::shared_ptr<DocumentManager> documentManager() = 0;
};

// One row of the documents list: the document's name (one line, cut in the middle), the row's article text or,
// without one, the data-sheet icon (the account scope's "datasheets_image"), and by the document's availability
// a disclosure arrow (0 or 2, stored), a "download" button (1, not on the device) or a "cancel" button with a
// progress bar and a byte counter (3, downloading). The buttons go back to the list (DocumentsSourceProtocol);
// the list rebinds the row when its state changes.
//
// Progress. The cell follows its document through a small receiver of its own that it subscribes with the
// document manager: reports arrive on an engine thread, at most one update per cell waits on the main loop at a
// time (later reports are dropped meanwhile), and the update reaches the cell only while it exists and still
// shows that document. Rebinding moves the subscription to the new document and going away ends it, so the
// manager never holds a cell nor calls into one that is gone.
//
// The look. The labels' colours (catalogue scope) are read when a cell is made; what every row shares (fonts,
// icon, button sizes, arrow colour) comes with each binding as a Look that the list reads once per reload.
// Owned by its table; main thread only, but for the receiver.
class DocumentCell : public platform::UITableViewCell {
public:
    // What every row of the list shares, read from the configuration, the string table and the bundle at once
    // (current()): the texts' fonts, the data-sheet icon (the account scope's "datasheets_image", none when not
    // configured), the button's titles and sizes, and the disclosure arrow's colour (none: the plain indicator,
    // which a configured opaque green asks for; black when not configured).
    struct Look {
        platform::UIFontPtr titleFont;      // the article text, or the name without one
        platform::UIFontPtr smallNameFont;  // the name under an article text
        platform::UIFontPtr progressFont;
        platform::UIImagePtr datasheetImage;
        platform::UIColorPtr arrowColor;
        std::string downloadTitle, cancelTitle;
        platform::CGSize downloadButton, cancelButton;
        // What a downloading row adds to its texts' height: the bar, the byte counter and the margins.
        double downloadingExtra = 0;

        static std::shared_ptr<const Look> current();
        const std::string& buttonTitle(int32_t availability) const {
            return availability == 3 ? cancelTitle : downloadTitle;
        }
        platform::CGSize buttonSize(int32_t availability) const {
            return availability == 3 ? cancelButton : downloadButton;
        }
    };

    DocumentCell(platform::UITableViewCellStyle style, const std::string& reuseIdentifier);
    ~DocumentCell() override;

    // Binds the cell to a row (availability as in the documents list: 0 stored, 1 not on the device, 2 stored
    // and old, 3 downloading) in the list's look (none: the current one).
    void setContent(const RDocumentInfo& info, const std::string& articleText, int32_t availability, int32_t row,
                    const std::shared_ptr<DocumentsSourceProtocol>& delegate, std::shared_ptr<const Look> look);
    // The row height for a document name, article text and availability in a look.
    static double cellHeight(const Look& look, const std::optional<std::string>& name, const std::string& articleText,
                             int32_t availability);
    // "%dB" below 1000 bytes, "%.1fKB" below a million, "%.1fMB" above.
    static std::string stringForBytes(uint32_t bytes);

    // The button's action: a download for a row not on the device, else a cancel.
    void buttonPressed();
    void setDisclosureIndicatorVisible(bool visible);
    // The main-thread half of a progress report: the counter and the bar show the last report.
    void updateProgress();

    uint32_t documentId() const { return documentId_; }
    int32_t availability() const { return availability_; }
    // Whether an availability means the document's bytes are on the device (0 stored, 2 stored elsewhere).
    static bool isStored(int32_t availability) { return availability == 0 || availability == 2; }
    int32_t row() const { return row_; }
    const std::shared_ptr<platform::UILabel>& nameLabel() const { return nameLabel_; }
    const std::shared_ptr<platform::UILabel>& articleLabel() const { return articleLabel_; }
    const std::shared_ptr<platform::UILabel>& progressLabel() const { return progressLabel_; }
    const std::shared_ptr<platform::UIProgressView>& progressView() const { return progressView_; }
    const std::shared_ptr<ZDRButton>& actionButton() const { return actionButton_; }
    // Where the row's image view stands.
    platform::CGPoint iconOrigin() const { return imageView()->frame().origin; }

    void layoutSubviews() override;
    std::string className() const override { return "DocumentCell"; }

private:
    class ProgressReceiver;
    void stopFollowing();

    std::shared_ptr<platform::UILabel> nameLabel_, articleLabel_, progressLabel_;
    std::shared_ptr<platform::UIProgressView> progressView_;
    std::shared_ptr<ZDRButton> actionButton_;
    std::shared_ptr<platform::UIView> disclosureIndicator_;
    std::weak_ptr<DocumentsSourceProtocol> delegate_;
    std::weak_ptr<DocumentManager> manager_;
    std::shared_ptr<ProgressReceiver> receiver_;
    std::shared_ptr<const Look> look_;
    int32_t row_ = -1;
    int32_t availability_ = 1;
    uint32_t documentId_ = 0;
    bool hasArticleText_ = false;
};

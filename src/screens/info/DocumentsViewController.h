#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIBarItems.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITableView.h"
#include "screens/info/DocumentsSource.h"
#include "toolkit/ScreenViewController.h"

// The documents screen ("documents"): a grouped table of data-sheet documents (DocumentsSource) with an
// empty-list label. Opened by an article's documents action (query "documentsActionItems" and "articleId") it
// lists that article's documents; opened without them it is the account's list of stored documents, with a
// trash button that deletes them all after a confirmation. The rows are read when the source is made and again
// each later time the screen is about to show, and the source stops listening when the screen has gone. Main
// thread only.
class DocumentsViewController : public ScreenViewController,
                                public DocumentsViewControllerProtocol,
                                public platform::UIAlertViewDelegate {
public:
    // The manager is the application delegate's unless one is given (tests).
    explicit DocumentsViewController(std::shared_ptr<DocumentManager> manager = nullptr);
    void initWithNavigatorURL(const std::string& url, const platform::NavigatorQuery& query) override;

    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(platform::UIInterfaceOrientation) const override { return true; }

    // The trash button's confirmation; deletes everything when answered "yes".
    void deleteAllDocuments();
    void alertViewDidDismissWithButtonIndex(platform::UIAlertView& alert, long index) override;
    void sourceBecameEmpty() override;
    void reloadData() override;
    bool openDocumentScreen(const std::string& url, const platform::NavigatorQuery& query) override;

    bool isAccountMode() const { return !articleMode_; }
    const std::shared_ptr<DocumentsSource>& docSource();
    const std::shared_ptr<platform::UITableView>& tableView() const { return table_; }
    const std::shared_ptr<platform::UILabel>& emptyLabel() const { return emptyLabel_; }
    const std::shared_ptr<platform::UIBarButtonItem>& trashButton() const { return trash_; }
    std::string className() const override { return "DocumentsViewController"; }

private:
    std::shared_ptr<DocumentManager> manager();

    std::shared_ptr<DocumentManager> manager_;
    bool articleMode_ = false;
    std::vector<RDocumentsActionItemPtr> documentsActionItems_;
    std::optional<uint32_t> articleId_;
    std::shared_ptr<DocumentsSource> source_;
    bool rowsJustRead_ = false;  // the source has just been made: its first appearance need not read again
    std::shared_ptr<platform::UITableView> table_;
    std::shared_ptr<platform::UILabel> emptyLabel_;
    std::shared_ptr<platform::UIBarButtonItem> trash_;
};

#pragma once
#include <memory>
#include "toolkit/ZDRAsyncFetchedResultsController.h"

class AggregateDepartment;

// The department screen's results: the elements put in (the department's children, the longtail's articles)
// in one section, with the rows of a windowed department's own articles between its teasers and
// sub-departments and whatever follows them. Those rows are never put in: their count comes from the
// department record and the element of a row is the department's aggregate for it, made when the table asks
// for the row. Without a windowed department it answers exactly as the plain controller. Main thread only.
class DepartmentResultsController : public ZDRAsyncFetchedResultsController {
public:
    static std::shared_ptr<DepartmentResultsController> make(
        const std::weak_ptr<ZDRAsyncFetchedResultsControllerDelegate>& delegate);

    // The department whose article rows are shown, taken with its row count and place as they are now; call
    // again when its children changed. None (or a department that is not windowed): no such rows.
    void setArticleRows(std::shared_ptr<AggregateDepartment> department);
    size_t articleRowCount() const { return rowCount_; }

    // The path of the article's row among the windowed rows (found through the department's index, no row
    // made); none without such a row.
    std::optional<NSIndexPath> indexPathForArticleRow(uint32_t articleId) const;

    DatasourceElementPtr objectAtIndexPath(const NSIndexPath& path) const override;
    std::optional<NSIndexPath> indexPathForObject(const DatasourceElementPtr& element) const override;
    bool isArticleRowMadeOnRequest(const NSIndexPath& path) const override;
    long numberOfSections() const override;
    long numberOfRowsInSection(long section) const override;
    std::vector<long> rowCounts() const override;

protected:
    DepartmentResultsController() = default;
    // The changes of the elements put in, told with the article rows counted in.
    void didChangeObject(const DatasourceElementPtr& element, const std::optional<NSIndexPath>& oldPath, int type,
                         const std::optional<NSIndexPath>& newPath) override;

private:
    // Where the article rows begin among the rows of the elements put in.
    long rowsStart() const;
    std::optional<NSIndexPath> shifted(const DatasourceElementPtr& element, const std::optional<NSIndexPath>& path) const;
    static bool isArticle(const DatasourceElementPtr& element);

    std::shared_ptr<AggregateDepartment> department_;
    size_t rowCount_ = 0;
    size_t start_ = 0;
};

/*
 * Merges two sources of rows into section 0: the elements the base class holds, and a block of
 * article rows known by count and fetched from the department by position. setArticleRows fixes
 * the block's size and wished place, rowsStart finds its actual place among the base's rows, and
 * the other methods translate between table rows and base rows with these numbers. The base class
 * goes on counting its own rows alone, so whatever passes between it and the table has to be
 * translated here.
 */
#include "screens/catalog/DepartmentResultsController.h"
#include <algorithm>
#include "model/AggregateArticle.h"
#include "model/AggregateDepartment.h"
#include "platform/ThreadChecker.h"

// The constructor is protected, which make_shared could not reach, hence the plain new.
std::shared_ptr<DepartmentResultsController> DepartmentResultsController::make(
    const std::weak_ptr<ZDRAsyncFetchedResultsControllerDelegate>& delegate) {
    std::shared_ptr<DepartmentResultsController> controller(new DepartmentResultsController());
    controller->setUpInvocation();
    controller->setDelegate(delegate);
    controller->setGrouped(false);
    return controller;
}

void DepartmentResultsController::setArticleRows(std::shared_ptr<AggregateDepartment> department) {
    SC_ASSERT_MAIN_THREAD();
    // The count decides the rest: with no rows the department is dropped, so a count above 0 means
    // that department_ is set, and the methods below rely on that. The move comes last because the
    // lines before it read the parameter.
    rowCount_ = department ? department->articleRowCount() : 0;
    start_ = rowCount_ ? department->articleRowsStart() : 0;
    department_ = rowCount_ ? std::move(department) : nullptr;
}

long DepartmentResultsController::rowsStart() const {
    // The base class is named in these calls on purpose. The overrides would count the article
    // rows in, and objectAtIndexPath would call rowsStart again without end.
    const long putIn = ZDRAsyncFetchedResultsController::numberOfSections() > 0
                           ? ZDRAsyncFetchedResultsController::numberOfRowsInSection(0)
                           : 0;
    // The teasers and sub-departments put in (a hidden sub-department is left out), up to the first article.
    const long most = std::min(long(start_), putIn);
    // With start_ 5 and one of the five sub-departments hidden, a longtail article may already
    // stand at base row 4; the walk stops there and the block begins at 4.
    long start = 0;
    while (start < most && !isArticle(ZDRAsyncFetchedResultsController::objectAtIndexPath(NSIndexPath::indexPathForRow(start, 0))))
        ++start;
    return start;
}

bool DepartmentResultsController::isArticle(const DatasourceElementPtr& element) {
    return dynamic_cast<const AggregateArticle*>(element.get()) != nullptr;
}

// With the block at 3 and 100 article rows, row 2 is base row 2, row 3 is article 0, row 102 is
// article 99, and row 103 is base row 103 - 3 - 100 + 3 = 3.
DatasourceElementPtr DepartmentResultsController::objectAtIndexPath(const NSIndexPath& path) const {
    if (!rowCount_ || path.section != 0) return ZDRAsyncFetchedResultsController::objectAtIndexPath(path);
    const long start = rowsStart();
    if (path.row < start) return ZDRAsyncFetchedResultsController::objectAtIndexPath(path);
    const long row = path.row - start;
    if (row < long(rowCount_)) return department_->articleAtRow(size_t(row));
    return ZDRAsyncFetchedResultsController::objectAtIndexPath(NSIndexPath::indexPathForRow(row - long(rowCount_) + start, 0));
}

bool DepartmentResultsController::isArticleRowMadeOnRequest(const NSIndexPath& path) const {
    if (!rowCount_ || path.section != 0) return false;
    const long start = rowsStart();
    return path.row >= start && path.row - start < long(rowCount_);
}

std::optional<NSIndexPath> DepartmentResultsController::indexPathForObject(const DatasourceElementPtr& element) const {
    // An element put in is answered from the base, moved past the block if it is an article. Only
    // an article unknown to the base is looked for among the windowed rows, by its id.
    if (auto path = ZDRAsyncFetchedResultsController::indexPathForObject(element)) return shifted(element, path);
    auto* article = dynamic_cast<AggregateArticle*>(element.get());
    if (!rowCount_ || !article) return std::nullopt;
    return indexPathForArticleRow(article->articleId());
}

std::optional<NSIndexPath> DepartmentResultsController::indexPathForArticleRow(uint32_t articleId) const {
    SC_ASSERT_MAIN_THREAD();
    auto row = rowCount_ ? department_->articleRowOfId(articleId) : std::nullopt;
    // The count was taken in setArticleRows; a row past it is not among the rows told to the
    // table, so it has no path.
    if (!row || *row >= rowCount_) return std::nullopt;
    return NSIndexPath::indexPathForRow(rowsStart() + long(*row), 0);
}

long DepartmentResultsController::numberOfSections() const {
    const long sections = ZDRAsyncFetchedResultsController::numberOfSections();
    // The base may have no section while nothing is put in; the article rows still need section 0
    // to stand in.
    return rowCount_ ? std::max(sections, 1L) : sections;
}

long DepartmentResultsController::numberOfRowsInSection(long section) const {
    const long putIn = section < ZDRAsyncFetchedResultsController::numberOfSections()
                           ? ZDRAsyncFetchedResultsController::numberOfRowsInSection(section)
                           : 0;
    return section == 0 ? putIn + long(rowCount_) : putIn;
}

std::vector<long> DepartmentResultsController::rowCounts() const {
    auto counts = ZDRAsyncFetchedResultsController::rowCounts();
    if (rowCount_) {
        if (counts.empty()) counts.push_back(0);
        counts[0] += long(rowCount_);
    }
    return counts;
}

// The reverse of the last step in objectAtIndexPath: with 100 article rows, an article at base row
// 3 is told as row 103. Teasers and sub-departments keep their row, as they stand before the
// block.
std::optional<NSIndexPath> DepartmentResultsController::shifted(const DatasourceElementPtr& element,
                                                               const std::optional<NSIndexPath>& path) const {
    // Only articles put in (the longtail's) follow the article rows.
    if (!path || !rowCount_ || path->section != 0 || !isArticle(element)) return path;
    return NSIndexPath::indexPathForRow(path->row + long(rowCount_), 0);
}

void DepartmentResultsController::didChangeObject(const DatasourceElementPtr& element,
                                                  const std::optional<NSIndexPath>& oldPath, int type,
                                                  const std::optional<NSIndexPath>& newPath) {
    // Old and new path are both shifted, so a move or deletion is told in the same numbering that
    // the row counts use.
    ZDRAsyncFetchedResultsController::didChangeObject(element, shifted(element, oldPath), type, shifted(element, newPath));
}

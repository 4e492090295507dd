/*
 * Takes each section's row count straight from the fetched results controller.
 */
#include "screens/common/AccountDataSource.h"

long AccountDataSource::numberOfRowsInSection(platform::UITableView&, long section) {
    return fetchedResultsController()->numberOfRowsInSection(section);
}

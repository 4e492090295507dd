/*
 * Finds the user-side lists through the weakly held store access.
 */
#include "toolkit/services/ScreenServices.h"
#include "model/ModelServices.h"
#include "model/UserListServices.h"
#include "platform/ThreadChecker.h"

std::shared_ptr<UserListServices> ScreenServices::userLists() const {
    SC_ASSERT_MAIN_THREAD();
    // Locked once, so the store cannot go between test and call.
    auto store = store_.lock();
    return store ? store->userListServices() : nullptr;
}

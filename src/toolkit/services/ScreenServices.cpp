#include "toolkit/services/ScreenServices.h"
#include "model/ModelServices.h"
#include "model/UserListServices.h"

std::shared_ptr<UserListServices> ScreenServices::userLists() const {
    auto store = store_.lock();
    return store ? store->userListServices() : nullptr;
}

/*
 * Looks the user lists up through the shared model services, caching nothing.
 */
#include "model/UserListServices.h"
#include "model/ModelServices.h"

std::shared_ptr<UserListServices> UserListServices::shared() {
    auto services = ModelServices::shared();
    return services ? services->userListServices() : nullptr;
}

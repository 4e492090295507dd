#include "model/UserListServices.h"
#include "model/ModelServices.h"

std::shared_ptr<UserListServices> UserListServices::shared() {
    return std::dynamic_pointer_cast<UserListServices>(ModelServices::shared());
}

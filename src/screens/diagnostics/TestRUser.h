#pragma once
#include "model/RUser.h"

// A remote user that is never stored: save does nothing (and answers success), for tests that must leave the
// stored user alone. Nothing in the application makes one. Like RUser: main thread.
class TestRUser : public RUser {
public:
    using RUser::RUser;
    bool save() override { return true; }
};

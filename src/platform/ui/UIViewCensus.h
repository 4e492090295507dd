#pragma once

namespace platform {

// How many views (UIView and its subclasses) exist in the process. The application's end checks that none is
// left before static storage goes (app/Teardown): a view destroyed with static storage works on the UI
// layer's bookkeeping after it may have gone.
long liveViewCount();

}  // namespace platform

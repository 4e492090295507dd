#pragma once
#include <functional>
#include <memory>
#include "platform/ui/UIViewController.h"

// The developers' hidden gestures that a page of another screens folder offers (the about page): the page asks
// here, and the diagnostics' maker, installed where the screens register their classes, puts the recognisers on
// the page's view. The page keeps the answer for its life; none when no maker is installed or the build offers
// no diagnostics. Main thread only.
namespace developergestures {

using Maker = std::function<std::shared_ptr<void>(const std::shared_ptr<platform::UIViewController>& page)>;
void setMaker(Maker maker);
std::shared_ptr<void> install(const std::shared_ptr<platform::UIViewController>& page);

}  // namespace developergestures

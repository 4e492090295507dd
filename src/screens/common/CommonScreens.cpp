#include "screens/common/CommonScreens.h"
#include "screens/common/AnimationHandler.h"
#include "screens/common/PlainListCells.h"
#include "shell/DelegateScreenServices.h"
#include "toolkit/services/ScreenServices.h"

void registerCommonScreens(platform::ClassRegistry& registry) {
    // The list cells the lists name ("ArticleCell", "BasketArticlePositionCell", ...).
    registerPlainListCells(registry);
    // The application delegate hands out the shared fly-to-target handler.
    screenServiceFactories().animationHandler = [](const ScreenServices& services) {
        return AnimationHandler::make(AnimationHandler::applicationHost(services.navigation()));
    };
}

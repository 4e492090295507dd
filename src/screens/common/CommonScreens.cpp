#include "screens/common/CommonScreens.h"
#include "model/Basket.h"
#include "model/BasketQuantities.h"
#include "model/ModelServices.h"
#include "screens/common/AnimationHandler.h"
#include "screens/common/PlainListCells.h"
#include "shell/DelegateScreenServices.h"
#include "toolkit/services/ScreenServices.h"

void registerCommonScreens() {
    // The list cells the lists name ("ArticleCell", "BasketArticlePositionCell", ...).
    registerPlainListCells();
    // What the aggregates count as "in the basket" (the rows' basket buttons show it) is the application's
    // basket; without a source every article would read as not in the basket.
    BasketQuantities::setSource([]() -> std::shared_ptr<const BasketQuantities> {
        auto services = ModelServices::shared();
        return services ? services->basket() : nullptr;
    });
    // The application delegate hands out the shared fly-to-target handler.
    screenServiceFactories().animationHandler = [](const ScreenServices& services) {
        return AnimationHandler::make(AnimationHandler::applicationHost(services.navigation()));
    };
}

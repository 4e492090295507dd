/*
 * Makes the information screens and their services available to the rest of the application. One
 * function registers the view controller classes with the class registry and fills three factories
 * of the application delegate: documents, stores and publishing. Registering runs none of the
 * factories; each does its work when it is called. The function therefore has to run before the
 * first of these screens or services is asked for.
 */
#include "screens/info/InfoScreens.h"
#include "platform/ClassRegistry.h"
#include "screens/info/AboutViewController.h"
#include "screens/info/ContactViewController.h"
#include "screens/info/FacebookHandler.h"
#include "screens/info/DocumentManager.h"
#include "screens/info/DocumentPdfViewController.h"
#include "screens/info/DocumentsViewController.h"
#include "screens/info/ImpressumViewController.h"
#include "screens/info/InfoViewController.h"
#include "screens/info/JsonPhotoViewController.h"
#include "screens/info/LocationViewController.h"
#include "screens/info/MediaGalleryViewController.h"
#include "screens/info/PavuViewController.h"
#include "screens/info/PhysicalStoreDatasource.h"
#include "screens/info/PlistContactViewController.h"
#include "screens/info/StoreListViewController.h"
#include "screens/info/StoreLocatorViewController.h"
#include "screens/info/SuppliersViewController.h"
#include "screens/info/URLDocumentViewController.h"
#include "screens/info/VideoSelectionViewController.h"
#include "screens/info/WebViewController.h"
#include "shell/AppDelegate.h"

void registerInfoScreens(platform::ClassRegistry& registry) {
    registry.add<StoreLocatorViewController, platform::UIViewController>();
    registry.add<StoreListViewController, platform::UIViewController>();
    registry.add<SuppliersViewController, platform::UIViewController>();
    registry.add<InfoViewController, platform::UIViewController>();
    registry.add<AboutViewController, platform::UIViewController>();
    registry.add<ContactViewController, platform::UIViewController>();
    registry.add<ImpressumViewController, platform::UIViewController>();
    registry.add<LocationViewController, platform::UIViewController>();
    registry.add<WebViewController, platform::UIViewController>();
    registry.add<URLDocumentViewController, platform::UIViewController>();
    // This class, ImpressumURLViewController and DeliveryCostViewController have no header of
    // their own name among the includes; they arrive through another one, so an include that looks
    // unused may still be needed.
    registry.add<TermsAndConditionsViewController, platform::UIViewController>();
    registry.add<ImpressumURLViewController, platform::UIViewController>();
    registry.add<DeliveryCostViewController, platform::UIViewController>();
    registry.add<MediaGalleryViewController, platform::UIViewController>();
    registry.add<JsonPhotoViewController, platform::UIViewController>();
    registry.add<VideoSelectionViewController, platform::UIViewController>();
    registry.add<PlistContactViewController, platform::UIViewController>();
    registry.add<PavuViewController, platform::UIViewController>();
    registry.add<DocumentsViewController, platform::UIViewController>();
    registry.add<DocumentPdfViewController, platform::UIViewController>();
    // The application delegate's document manager, over the resource access of the moment.
    AppDelegate::screenServiceFactories().dm = [](std::function<std::shared_ptr<ResourceAccess>()> resourceAccess) {
        // The function that finds the resource access is handed on without being called here, so
        // the storage can ask for the access when it needs it instead of being tied to one object.
        return DocumentManager::make(DocumentStorage::overResourceAccess(std::move(resourceAccess)));
    };
    // The application delegate's store source, reloaded after every successful sync.
    AppDelegate::screenServiceFactories().physicalStoreDatasource = [](const std::shared_ptr<ResourceAccess>& ra) {
        // The cast sets the lambda's deduced return type to the interface, which keeps the
        // concrete class out of the delegate's view; ownership stays shared with the object just
        // made.
        return std::static_pointer_cast<PhysicalStoreSource>(PhysicalStoreDatasource::make(ra));
    };
    // The configuration is looked at when the factory is called, not at registration. Without a
    // configured application id the handler is null, and the cast keeps it null, so the caller has
    // to expect no publisher.
    AppDelegate::screenServiceFactories().facebook = [] {
        return std::static_pointer_cast<SocialPublisher>(FacebookHandler::forConfiguredApp());
    };
}

#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include "platform/ui/Geometry.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIImage.h"

namespace platform {
class UIView;
class UITableView;
struct NSIndexPath;
}  // namespace platform

namespace config {

class ZDRShopConfig;

// What the looks (themes, backgrounds, configured bars and views, the toolkit's view extensions) need of the
// application delegate, which lies in a higher library: the shop configuration in force and a few facts of the
// running application. The shell installs its delegate at launch; tests install their own. The configuration
// keeps the host weakly (its owner keeps it alive). Main thread only.
class ViewHost {
public:
    virtual ~ViewHost() = default;

    // The shop configuration in force; none before there is one (every read then gives its default).
    virtual std::shared_ptr<const ZDRShopConfig> shopConfig() = 0;
    // The local user's selected shop id; all bits set before a shop is chosen.
    virtual uint32_t shopId() { return 0xFFFFFFFFu; }
    // Whether an order is being edited (the configured bars show the editable-order basket then).
    virtual bool hasPendingOrder() { return false; }
    // The application URL "<scheme>://<path>" of a path, the scheme being the info-scope string "URLscheme".
    virtual std::string applicationURL(const std::string& path);

    // The host in force, or none.
    static std::shared_ptr<ViewHost> current();
    static void setCurrent(std::weak_ptr<ViewHost> host);
};

// What the themes and configured views use of the UI toolkit, which lies in a higher library: the toolkit
// implements it and installs it when its classes are registered. Until then the looks do without (no grouped
// cell backgrounds, no PDF images). Main thread only.
class ViewToolkit {
public:
    virtual ~ViewToolkit() = default;

    // The background of a grouped cell drawn by the cell's place in its section, with these colours and radius.
    virtual std::shared_ptr<platform::UIView> groupedCellBackground(platform::UITableView& table,
                                                                    const platform::NSIndexPath& path,
                                                                    platform::UIColorPtr fill,
                                                                    platform::UIColorPtr separator,
                                                                    platform::UIColorPtr border,
                                                                    double cornerRadius) = 0;
    // Page 1 of the bundle's PDF fitted into the size, at the screen's scale; none when it cannot be made.
    virtual platform::UIImagePtr imageForPDF(const std::string& name, platform::CGSize size) = 0;

    static std::shared_ptr<ViewToolkit> current();
    static void setCurrent(std::shared_ptr<ViewToolkit> toolkit);
};

}  // namespace config

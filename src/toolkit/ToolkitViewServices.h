#pragma once
#include "config/ViewHost.h"

// The toolkit's side of what the configuration's looks use of it: grouped cell backgrounds and PDF images.
// registerToolkitClasses() installs one.
class ToolkitViewServices : public config::ViewToolkit {
public:
    std::shared_ptr<platform::UIView> groupedCellBackground(platform::UITableView& table,
                                                            const platform::NSIndexPath& path,
                                                            platform::UIColorPtr fill, platform::UIColorPtr separator,
                                                            platform::UIColorPtr border, double cornerRadius) override;
    platform::UIImagePtr imageForPDF(const std::string& name, platform::CGSize size) override;
};

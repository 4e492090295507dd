#pragma once
#include <memory>
#include <string>
#include "foundation/ZDRIdent.h"
#include "model/AggregateListeners.h"
#include "model/RDepartment.h"
#include "platform/Subscription.h"
#include "platform/ui/UIControl.h"
#include "platform/ui/UIImageView.h"
#include "shell/SwipeNavigationIPad.h"
#include "toolkit/AsyncImageSlot.h"

class AggregateArticle;
class AggregateConfigurator;
class AggregateDepartment;
class AggregateObject;
class AggregateTeaser;

// The tiles of the department grid, one per object of the grid's list: a control showing the object's icon in a
// square image view at its top (as wide as the tile), which opens the object when tapped. The grid makes each
// tile by name, "%@GridView" with the object's view class name, through the class-override lookup, so the
// customer's CustomDepartmentGridView takes the department tile's place.
//
// A tile holds one aggregate of its kind (another kind is ignored) and is one of its icon listeners (the
// department tile also one of its department listeners) while it holds it: the registrations are one kept
// handle, ended when another aggregate comes or the tile goes. Icons are asked for at the size of the shop
// floats "gridIconArgWidth" and "gridIconArgHeight" (points, times the screen's scale); a shop that sets
// neither gets a logged configuration error and tiles without pictures, never a crash. The picture is decoded
// at that size on the picture workers (AsyncImageSlot), never on the main thread, and shown once it is ready;
// a tile given another aggregate (the windowed grid reuses tiles) drops the picture and wait of the last one.
//
// The look comes from the catalogue scope with the kind's prefix ("departmentViewOpaque",
// "articleViewCornerRadius", ...; the base answers the configurator's keys), read when asked.
//
// Made by the grid, owned by its container; main thread only (the aggregates tell their listeners there).
class AsyncGridView : public platform::UIControl, public IconListener {
public:
    explicit AsyncGridView(const platform::CGRect& frame = platform::CGRectZero);
    ~AsyncGridView() override;

    // Takes the aggregate when it is of the tile's kind; another kind is ignored.
    virtual void setAggregateObject(const std::shared_ptr<AggregateObject>& object) = 0;
    virtual std::shared_ptr<AggregateObject> aggregateObject() const = 0;
    // The held aggregate's key; none without one.
    ZDRIdentPtr ident() const;
    // The tap: opens the held object (nothing without one).
    virtual void openURL() = 0;

    // The icon size arguments "x" and "y" (the shop floats "gridIconArgWidth" and "gridIconArgHeight" times the
    // screen's scale, truncated); raises platform::Exception "Configuration exception" when one is missing.
    static ZDRIdentArgs largeIconArgs();

    // The configured look of the tile's kind.
    virtual std::string appearancePrefix() const { return "configurator"; }
    bool configuredOpaque() const;
    void applyConfiguredBackgroundColor();
    double cornerRadius() const;
    double borderWidth() const;
    platform::UIColorPtr borderColor() const;
    platform::UIViewContentMode configuredContentMode() const;
    platform::UIEdgeInsets imageInsets() const;

    // Both from any thread: off the main thread they hand themselves to the main loop.
    void setImage(const platform::UIImagePtr& image);
    // Shows the icon record's picture: at once when it is decoded, else once the decode is done.
    void showIcon(const RecordPtr<RImage>& icon);
    const std::shared_ptr<platform::UIImageView>& imageView() const { return imageView_; }

    void updatedIcon(const RecordPtr<RImage>& icon, AggregateObject& aggregate) override;
    void layoutSubviews() override;

protected:
    // The tile's own set-up (image view, look, tap), which the department tile does; see the .cpp.
    void setUpAsTile();
    // Joins the aggregate's icon listeners (and whatever subscribeMore adds) as one kept handle.
    void subscribe(const std::shared_ptr<AggregateObject>& aggregate);
    virtual void subscribeMore(const std::shared_ptr<AggregateObject>&, std::vector<platform::Subscription>&) {}
    // Asks the aggregate for its icon at largeIconArgs and shows it when it is there.
    void requestIcon(const std::shared_ptr<AggregateObject>& aggregate);
    // Reads a float of the catalogue scope with the kind's prefix.
    double appearanceFloat(const char* suffix, double fallback) const;

    std::shared_ptr<platform::UIImageView> imageView_;
    platform::Subscription listening_;
    AsyncImageSlot iconSlot_;
    // The size the icon is asked for and decoded at (points).
    platform::CGSize iconPoints_{};
};

// The tile of a sub-department: icon, department record (its name is the tile's accessibility label), and a tap
// that opens the department once its record is there ("showCase" with no sub-departments asks for the showcase).
class DepartmentGridView : public AsyncGridView, public DepartmentListener, public DepartmentGridTileIPad {
public:
    explicit DepartmentGridView(const platform::CGRect& frame = platform::CGRectZero);

    void setAggregateObject(const std::shared_ptr<AggregateObject>& object) override;
    std::shared_ptr<AggregateObject> aggregateObject() const override;
    const std::shared_ptr<AggregateDepartment>& aggregateDepartment() const { return department_; }
    // The last department record received.
    const RecordPtr<RDepartment>& department() const { return record_; }
    virtual void setDepartment(const RecordPtr<RDepartment>& record);
    void openURL() override;
    std::string appearancePrefix() const override { return "department"; }

    void updatedDepartment(const RecordPtr<RDepartment>& department, AggregateObject& aggregate) override;

protected:
    void subscribeMore(const std::shared_ptr<AggregateObject>& aggregate, std::vector<platform::Subscription>& into) override;

private:
    std::shared_ptr<AggregateDepartment> department_;
    RecordPtr<RDepartment> record_;
};

// The tile of an article: its icon, and a tap that opens the article's detail.
class ArticleGridView : public AsyncGridView {
public:
    explicit ArticleGridView(const platform::CGRect& frame = platform::CGRectZero);
    void setAggregateObject(const std::shared_ptr<AggregateObject>& object) override;
    std::shared_ptr<AggregateObject> aggregateObject() const override;
    void openURL() override;
    std::string appearancePrefix() const override { return "article"; }

private:
    std::shared_ptr<AggregateArticle> article_;
};

// The tile of a teaser: its icon, and a tap that opens what the teaser advertises.
class TeaserGridView : public AsyncGridView {
public:
    explicit TeaserGridView(const platform::CGRect& frame = platform::CGRectZero);
    void setAggregateObject(const std::shared_ptr<AggregateObject>& object) override;
    std::shared_ptr<AggregateObject> aggregateObject() const override;
    void openURL() override;
    std::string appearancePrefix() const override { return "teaser"; }

private:
    std::shared_ptr<AggregateTeaser> teaser_;
};

// The tile of a configurator: its icon, and a tap that opens the configurator.
class ConfiguratorGridView : public AsyncGridView {
public:
    explicit ConfiguratorGridView(const platform::CGRect& frame = platform::CGRectZero);
    void setAggregateObject(const std::shared_ptr<AggregateObject>& object) override;
    std::shared_ptr<AggregateObject> aggregateObject() const override;
    void openURL() override;

private:
    std::shared_ptr<AggregateConfigurator> configurator_;
};

#pragma once
#include <string>
#include "platform/ui/MKGeometry.h"

namespace platform {

// What the map marks: a coordinate with a title and a subtitle. Screens subclass it to carry their own record
// (a store, a search result); the map holds annotations by shared pointer and tells them apart by identity.
class MKAnnotation {
public:
    virtual ~MKAnnotation() = default;
    virtual CLLocationCoordinate2D coordinate() const = 0;
    virtual std::string title() const { return {}; }
    virtual std::string subtitle() const { return {}; }
};

// An annotation that is only its values.
class MKPointAnnotation : public MKAnnotation {
public:
    MKPointAnnotation() = default;
    MKPointAnnotation(CLLocationCoordinate2D coordinate, std::string title, std::string subtitle = {})
        : coordinate_(coordinate), title_(std::move(title)), subtitle_(std::move(subtitle)) {}
    CLLocationCoordinate2D coordinate() const override { return coordinate_; }
    void setCoordinate(CLLocationCoordinate2D coordinate) { coordinate_ = coordinate; }
    std::string title() const override { return title_; }
    void setTitle(std::string title) { title_ = std::move(title); }
    std::string subtitle() const override { return subtitle_; }
    void setSubtitle(std::string subtitle) { subtitle_ = std::move(subtitle); }

private:
    CLLocationCoordinate2D coordinate_;
    std::string title_, subtitle_;
};

}  // namespace platform

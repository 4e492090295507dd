/*
 * Turns a gallery's JSON text into photos and keeps photos as a numbered set. parseGallery gives
 * up at the first unusable element and then answers an error without photos. The PhotoSet
 * constructor writes the set and the position into each photo; since that back pointer is a plain
 * one and photos are shared, the destructor has to clear it.
 */
#include "screens/info/PhotoSet.h"
#include <functional>
#include "screens/info/JsonNumbers.h"
#include "platform/ThreadChecker.h"

std::string Photo::urlForVersion(Version version) const {
    SC_ASSERT_MAIN_THREAD();
    switch (version) {
    case Version::Large:
    case Version::Medium: return large_;
    case Version::Small: return small_;
    case Version::Thumbnail: return thumb_;
    }
    return {};
}

PhotoSet::PhotoSet(std::string title, std::vector<std::shared_ptr<Photo>> photos)
    : title_(std::move(title)), photos_(std::move(photos)) {
    for (size_t i = 0; i < photos_.size(); ++i) {
        photos_[i]->set_ = this;
        photos_[i]->index_ = int32_t(i);
    }
}

PhotoSet::~PhotoSet() {
    // Photos can outlive the set. One that has since been put into another set points there, and
    // that pointer must stay.
    for (const auto& photo : photos_)
        if (photo->set_ == this) photo->set_ = nullptr;
}

std::shared_ptr<Photo> PhotoSet::photoAtIndex(long index) const {
    if (index < 0 || size_t(index) >= photos_.size()) return nullptr;
    return photos_[size_t(index)];
}

namespace {

std::string text(const nlohmann::json& object, const char* key) {
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

PhotoSet::Parsed PhotoSet::parseGallery(const std::string& body, const std::function<std::string(const std::string&)>& rewrite) {
    auto fail = [](const char* message) {
        return Parsed{{}, platform::makeError(kErrorDomain, 1, message)};
    };
    // With false as the last argument, broken JSON comes back as a discarded value instead of an
    // exception.
    nlohmann::json list = nlohmann::json::parse(body, nullptr, false);
    if (list.is_discarded()) return fail("The gallery's list is not readable.");
    if (!list.is_array()) return fail("The gallery's list is not a list of pictures.");
    Parsed parsed;
    for (const auto& item : list) {
        if (!item.is_object()) return fail("The gallery's list holds something that is not a picture.");
        platform::CGSize size{0, 0};
        auto lrgSize = item.find("lrgSize");
        if (lrgSize != item.end() && lrgSize->is_array() && lrgSize->size() >= 2)
            size = platform::CGSizeMake(jsonNumber((*lrgSize)[0]), jsonNumber((*lrgSize)[1]));
        // A Photo has no medium slot: medURL fills the small address and smlURL the thumbnail.
        parsed.photos.push_back(std::make_shared<Photo>("", rewrite(text(item, "lrgURL")), rewrite(text(item, "medURL")),
                                                        rewrite(text(item, "smlURL")), size));
    }
    return parsed;
}

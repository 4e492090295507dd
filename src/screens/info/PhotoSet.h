#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include "platform/Error.h"
#include "platform/ui/Geometry.h"

class PhotoSet;

// One picture of the gallery: its addresses by size (large, small, thumbnail), the large picture's size, and its
// place in its set (kNoIndex while it belongs to none). Main thread.
class Photo {
public:
    static constexpr int32_t kNoIndex = 2147483647;
    enum class Version { Large, Medium, Small, Thumbnail };

    Photo(std::string caption, std::string urlLarge, std::string urlSmall, std::string urlThumb, platform::CGSize size)
        : caption_(std::move(caption)), large_(std::move(urlLarge)), small_(std::move(urlSmall)),
          thumb_(std::move(urlThumb)), size_(size) {}
    const std::string& caption() const { return caption_; }
    const std::string& urlLarge() const { return large_; }
    const std::string& urlSmall() const { return small_; }
    const std::string& urlThumb() const { return thumb_; }
    platform::CGSize size() const { return size_; }
    int32_t index() const { return index_; }
    PhotoSet* photoSource() const { return set_; }
    // Large and medium: the large address; small; thumbnail.
    std::string urlForVersion(Version version) const;

private:
    friend class PhotoSet;
    std::string caption_, large_, small_, thumb_;
    platform::CGSize size_;
    int32_t index_ = kNoIndex;
    PhotoSet* set_ = nullptr;
};

// The gallery's pictures under a title; it never loads anything itself.
class PhotoSet {
public:
    PhotoSet(std::string title, std::vector<std::shared_ptr<Photo>> photos);
    ~PhotoSet();
    PhotoSet(const PhotoSet&) = delete;
    PhotoSet& operator=(const PhotoSet&) = delete;
    const std::string& title() const { return title_; }
    const std::vector<std::shared_ptr<Photo>>& photos() const { return photos_; }
    size_t numberOfPhotos() const { return photos_.size(); }
    long maxPhotoIndex() const { return long(photos_.size()) - 1; }
    // None outside 0 … count − 1.
    std::shared_ptr<Photo> photoAtIndex(long index) const;
    bool isLoading() const { return false; }
    bool isLoaded() const { return true; }

    // The gallery's list: a JSON array of objects with "lrgSize" (two numbers or numeric texts), "lrgURL",
    // "medURL" and "smlURL", each address rewritten by `rewrite`. A body that is not such an array is an error
    // (a person can act on its message); an element without "lrgSize" gets the size 0 × 0.
    struct Parsed {
        std::vector<std::shared_ptr<Photo>> photos;
        platform::ErrorPtr error;
    };
    static constexpr const char* kErrorDomain = "GalleryErrorDomain";
    static Parsed parseGallery(const std::string& body, const std::function<std::string(const std::string&)>& rewrite);

private:
    std::string title_;
    std::vector<std::shared_ptr<Photo>> photos_;
};

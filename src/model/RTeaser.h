#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include "foundation/ZDRData.h"
#include "foundation/ZDRIdent.h"
#include "foundation/ZDRSerializable.h"
#include "platform/Object.h"

class ZDRReader;
class ZDRWriter;

// A promotional tile at the top of a department's list: a name and an image (icon resource) that lead to an
// article, a department or a web address, or to nothing (type 2, the plain teaser). Synced inside the
// department record as a type byte, the name (1-byte-length text), the image id (u32) and the target.
//
// Teasers are read on the decoding thread of the department. The setters serve records built in code; a
// record that has been handed to other threads is not changed.
class RTeaser : public platform::Object, public ZDRSerializable {
public:
    enum Type : uint8_t { kArticleTeaser = 0, kDepartmentTeaser = 1, kPlainTeaser = 2, kURLTeaser = 3 };

    explicit RTeaser(ZDRReader& reader);
    RTeaser(std::string name, uint32_t imageId) : name_(std::move(name)), imageId_(imageId) {}

    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    uint32_t imageId() const { return imageId_; }
    void setImageId(uint32_t imageId) { imageId_ = imageId; }
    virtual uint8_t teaserType() const { return kPlainTeaser; }
    virtual std::string description() const;
    // Name and image id, then the target; RTeaserFactory::writeTeaser writes the type byte first.
    void writeToWriter(ZDRWriter& writer) const override;

protected:
    RTeaser() = default;

private:
    std::string name_;
    uint32_t imageId_ = 0;
};
using RTeaserPtr = std::shared_ptr<const RTeaser>;

class RArticleTeaser final : public RTeaser {
public:
    // A test record: the class name as name, article id 2.
    RArticleTeaser();
    explicit RArticleTeaser(ZDRReader& reader);
    RArticleTeaser(std::string name, uint32_t imageId, uint32_t articleId)
        : RTeaser(std::move(name), imageId), articleId_(articleId) {}
    uint32_t articleId() const { return articleId_; }
    void setArticleId(uint32_t articleId) { articleId_ = articleId; }
    uint8_t teaserType() const override { return kArticleTeaser; }
    std::string description() const override;
    void writeToWriter(ZDRWriter& writer) const override;

private:
    uint32_t articleId_ = 0;
};

class RDepartmentTeaser final : public RTeaser {
public:
    // A test record: the class name as name, department id 148.
    RDepartmentTeaser();
    explicit RDepartmentTeaser(ZDRReader& reader);
    RDepartmentTeaser(std::string name, uint32_t imageId, uint32_t departmentId)
        : RTeaser(std::move(name), imageId), departmentId_(departmentId) {}
    uint32_t departmentId() const { return departmentId_; }
    void setDepartmentId(uint32_t departmentId) { departmentId_ = departmentId; }
    uint8_t teaserType() const override { return kDepartmentTeaser; }
    std::string description() const override;
    void writeToWriter(ZDRWriter& writer) const override;

private:
    uint32_t departmentId_ = 0;
};

class RURLTeaser final : public RTeaser {
public:
    // A test record: the class name as name.
    RURLTeaser();
    explicit RURLTeaser(ZDRReader& reader);
    RURLTeaser(std::string name, uint32_t imageId, std::string url) : RTeaser(std::move(name), imageId), url_(std::move(url)) {}
    const std::string& url() const { return url_; }
    void setUrl(std::string url) { url_ = std::move(url); }
    uint8_t teaserType() const override { return kURLTeaser; }
    std::string description() const override;
    void writeToWriter(ZDRWriter& writer) const override;

private:
    std::string url_;
};

class RTeaserFactory {
public:
    // Reads one teaser by its type byte; none for a type outside 0 to 3 (only the type byte is consumed).
    static RTeaserPtr createTeaserFromReader(ZDRReader& reader);
    // `count` teasers from the bytes a department keeps after its own fields (what follows them is not
    // looked at). An unknown type or bytes that end early make the whole list broken: the reader's exception.
    static std::vector<RTeaserPtr> teasersFromData(uint8_t count, const ZDRData& bytes);
    static void writeTeaser(ZDRWriter& writer, const RTeaser& teaser);

    // A key that no catalogue record shares, for a teaser's aggregate: 100000 for the first call of the
    // process, then one more per call, from any thread; never the same number twice. The teaser is not
    // looked at.
    static std::shared_ptr<const ZDRIdent32> identForTeaser(const RTeaser* teaser = nullptr);
};

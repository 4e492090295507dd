/*
 * Provides the stand-alone parts of the list tests: elements whose answers a test sets directly, a
 * delegate that turns change messages into text lines, a shop configuration written to a temporary
 * directory, and a flat view of a controller's rows. Tests feed elements to a controller and
 * compare the recorded lines or rowsOf with the expected text. The list configuration is global
 * state, held in ListShopConfig for as long as a ScopedListConfig lives.
 */
#pragma once
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>
#include <fstream>
#include "config/ZDRShopConfig.h"
#include "foundation/ZDRIdent.h"
#include "support/TempDir.h"
#include "toolkit/ListShopConfig.h"
#include "toolkit/ZDRAsyncFetchedResultsController.h"

namespace listtest {

// A list element of a chosen kind (its class name), with an explicit section name or none (then the kind, as
// the default strategy names it), and records that count as loaded or not.
class TestElement : public AsynchronousDatasourceElement {
public:
    TestElement(uint32_t id, std::string kind = "AggregateArticle", std::optional<std::string> section = std::nullopt)
        : key_(ZDRIdent32::make(id)), kind_(std::move(kind)), section_(std::move(section)) {}

    const ZDRIdentPtr& ident() const override { return key_; }
    std::optional<std::string> sectionName() const override {
        std::lock_guard lock(mutex_);
        // The switch beats everything else: with it set, even an explicit section name is hidden.
        // Otherwise the explicit name comes first and the kind is the fallback, so a plain
        // element(10, "AggregateDepartment") lies in section "AggregateDepartment".
        if (noSectionName) return std::nullopt;
        return section_ ? section_ : std::optional<std::string>(kind_);
    }
    void setSectionName(std::optional<std::string> name) override {
        std::lock_guard lock(mutex_);
        section_ = std::move(name);
    }
    // Held weakly, so an element doesn't keep its delegate alive; once that is gone the answer is
    // null.
    std::shared_ptr<AsynchronousDatasourceElementDelegate> sectionDelegate() const override { return delegate_.lock(); }
    void setSectionDelegate(const std::weak_ptr<AsynchronousDatasourceElementDelegate>& d) override { delegate_ = d; }
    std::string viewClassName() const override { return viewClass; }
    std::string className() const override { return kind_; }
    std::optional<bool> isDepartmentVisible() const override { return departmentVisible; }
    bool isObjectNull() const override { return !loaded; }
    int status() const override { return status_; }
    platform::Value valueForKey(std::string_view key) const override {
        // The keys for records answer true or an empty value depending on loaded alone, so a test
        // can switch an element between loaded and not loaded without building real records.
        if (key == "article" || key == "price" || key == "stock" || key == "department" || key == "image")
            return loaded ? platform::Value(true) : platform::Value();
        if (key == "childrenIds") return platform::Value(platform::Value::Array{});
        return AsynchronousDatasourceElement::valueForKey(key);
    }
    // The cast is valid because the constructor makes the key with ZDRIdent32::make and nothing
    // replaces it.
    uint32_t id() const { return static_cast<const ZDRIdent32&>(*key_).id32(); }

    // The mutex guards only the section name. These public fields are plain data, so set them
    // before other threads use the element.
    std::string viewClass = "Test";
    std::optional<bool> departmentVisible;
    bool loaded = true;
    bool noSectionName = false;
    // Independent of loaded: a test that clears loaded still gets status 2 unless it changes this
    // as well.
    int status_ = 2;

private:
    ZDRIdentPtr key_;
    std::string kind_;
    mutable std::mutex mutex_;
    std::optional<std::string> section_;
    std::weak_ptr<AsynchronousDatasourceElementDelegate> delegate_;
};

inline std::shared_ptr<TestElement> element(uint32_t id, std::string kind = "AggregateArticle",
                                            std::optional<std::string> section = std::nullopt) {
    return std::make_shared<TestElement>(id, std::move(kind), std::move(section));
}

// Writes every message as a line: "begin", "section+ <name> <index>", "section- <name> <index>",
// "row+ <id> <s>,<r>", "row- <id> <s>,<r>", "end <type>".
class RecordingDelegate : public ZDRAsyncFetchedResultsControllerDelegate {
public:
    void controllerWillChangeContent(ZDRAsyncFetchedResultsController&) override { add("begin"); }
    void controllerDidChangeSection(ZDRAsyncFetchedResultsController&, const std::shared_ptr<Section>& s, long index,
                                    int type) override {
        // Type 1 is written as an insertion, and any other type as a removal.
        add(std::string(type == 1 ? "section+ " : "section- ") + s->name() + " " + std::to_string(index));
    }
    void controllerDidChangeObject(ZDRAsyncFetchedResultsController&, const DatasourceElementPtr& e,
                                   const std::optional<NSIndexPath>& oldPath, int type,
                                   const std::optional<NSIndexPath>& newPath) override {
        // An insertion is located by its new path, any other change by its old one. Type 1 with a
        // new path of section 1, row 2 ends in "1,2"; a missing path is written as "none".
        const auto& p = type == 1 ? newPath : oldPath;
        add(std::string(type == 1 ? "row+ " : "row- ") + e->ident()->identifier() + " " +
            (p ? std::to_string(p->section) + "," + std::to_string(p->row) : "none"));
    }
    void controllerDidChangeContent(ZDRAsyncFetchedResultsController&, int type) override {
        add("end " + std::to_string(type));
    }
    std::vector<std::string> take() {
        std::lock_guard lock(mutex_);
        // Hands over the lines gathered since the last call. The clear is needed because a
        // moved-from vector has no guaranteed content, and old lines could otherwise turn up in
        // the next result.
        auto out = std::move(lines_);
        lines_.clear();
        return out;
    }

private:
    void add(std::string line) {
        std::lock_guard lock(mutex_);
        lines_.push_back(std::move(line));
    }
    std::mutex mutex_;
    std::vector<std::string> lines_;
};

// A shop configuration made of the body text given (entries as in the shop files), in force for the list
// classes while the object lives.
class ScopedListConfig {
public:
    explicit ScopedListConfig(const std::string& body) {
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the configuration is created. Its name has to match the one Host
        // answers below.
        std::ofstream(std::filesystem::path(dir_.path()) / "listtest.xml") << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<shop xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
            "xmlns:ZDRShopConfiguration=\"urn:com.quorvane.shop\"><body>" << body << "</body></shop>\n";
        auto root = std::filesystem::path(dir_.path());
        // Maps a file name to its path in the temporary directory, or to nothing if it isn't
        // there. The directory path is captured by value, so the function doesn't depend on this
        // object.
        config_ = std::make_shared<config::ZDRShopConfig>(host_, [root](const std::string& f) -> std::optional<std::string> {
            auto p = root / f;
            if (!std::filesystem::exists(p)) return std::nullopt;
            return p.string();
        });
        ListShopConfig::set(config_);
    }
    // Sets no configuration instead of restoring an earlier one, so these objects must not be
    // nested: the end of the inner one would also end the outer one.
    ~ScopedListConfig() { ListShopConfig::set(nullptr); }
    const std::shared_ptr<config::ZDRShopConfig>& config() const { return config_; }

private:
    class Host : public config::ConfigHost {
    public:
        std::optional<std::string> localUserShopConfig() override { return std::string("listtest"); }
        std::shared_ptr<config::ZDRApplicationConfig> applicationConfig() override { return nullptr; }
        std::string syncMessageFromError(const platform::Error*) override { return {}; }
    };
    // Members are destroyed in reverse order, so this object lets go of the configuration and the
    // host before the directory.
    testsupport::TempDir dir_{"shopclient-lists"};
    std::shared_ptr<Host> host_ = std::make_shared<Host>();
    std::shared_ptr<config::ZDRShopConfig> config_;
};

// The rows as "<section>:<id>" texts, section by section.
inline std::vector<std::string> rowsOf(const ZDRAsyncFetchedResultsController& c) {
    std::vector<std::string> out;
    // Keeps the controller's order of sections and rows; a section without rows leaves no trace in
    // the result.
    for (const auto& s : c.sections())
        for (const auto& e : s->rows()) out.push_back(s->name() + ":" + e->ident()->identifier());
    return out;
}

}  // namespace listtest

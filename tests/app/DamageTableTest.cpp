// The damage table: a logged-in, synced data directory with a filled basket, favourites and a shopping list is
// made once per run of the table (by whichever case comes first, for all of them); then every store file of one kind (a parameter) is damaged in each of six ways (deleted, too), one file and one
// way per start, on a copy of it. The next start must end with the shop chosen and its whole catalogue, the
// basket, the favourites, the list, the login and the installation id as they were, and a file that was
// repaired (set aside) must be named in exactly one log line, which for the stores of the user's own data says
// what was lost. The same over the preferences file and the key chain.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <gtest/gtest.h>
#include <algorithm>
#include <cctype>
#include <tuple>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <optional>
#include <set>
#include <sstream>
#include "DemoApplication.h"
#include "DrivenRun.h"
#include "FreshInstallation.h"
#include "engine/ZDRResourceManager.h"
#include "engine/storage/ZDRStorage.h"
#include "foundation/ZDRUserIdUtil.h"
#include "model/ArticlePosition.h"
#include "model/Basket.h"
#include "model/FavoriteList.h"
#include "platform/RunLoop.h"
#include "platform/ThreadChecker.h"
#include "model/ResourceAccess.h"
#include "model/ResourceIds.h"
#include "model/ShoppingList.h"
#include "model/UserLists.h"
#include "platform/ui/Driver.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIView.h"
#include "shell/AppDelegate.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

// What a start ends with.
struct Facts {
    size_t articles = 0, departments = 0, basket = 0, favourites = 0, lists = 0;
    uint32_t shop = 0;
    bool loggedIn = false, catalogueLoads = false;
    std::string installationId;
    bool operator==(const Facts&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Facts& f) {
    return out << "articles " << f.articles << ", departments " << f.departments << ", basket " << f.basket
               << ", favourites " << f.favourites << ", lists " << f.lists << ", shop " << f.shop
               << ", logged in " << f.loggedIn << ", catalogue loads " << f.catalogueLoads << ", installation id "
               << f.installationId;
}

size_t storedCount(ResourceAccess& access, uint32_t resourceId) {
    auto manager = access.resourceManager();
    auto facade = manager ? manager->storageFacade() : nullptr;
    auto keys = facade ? facade->loadAllInstanceKeysSynchronously(resourceId, access.domainIdForResourceId(resourceId))
                       : std::nullopt;
    return keys ? keys->size() : 0;
}

Facts currentFacts() {
    // The test's read-back counts the stores directly, as no screen does: its waits are the test's own.
    platform::threadcheck::MainThreadWaitAllowance readBack("DamageTableTest read-back");
    Facts facts;
    auto delegate = AppDelegate::shared();
    if (!delegate) throw DriverError("no application");
    if (auto access = delegate->ra()) {
        facts.articles = storedCount(*access, kResourceArticle);
        facts.departments = storedCount(*access, kResourceDepartment);
        facts.catalogueLoads = access->loadDepartmentSynchronous(100) != nullptr;
    }
    if (auto basket = delegate->basket()) {
        // The stored lines come in on a later turn, as the favourites do.
        platform::RunLoop::runUntil([&] { return basket->isLoaded(); });
        facts.basket = basket->positions().size();
    }
    if (auto favourites = delegate->favoriteList()) {
        // The stored favourites come in on a later turn.
        platform::RunLoop::runUntil([&] { return favourites->isLoaded(); });
        facts.favourites = favourites->positions().size();
    }
    if (auto lists = delegate->userLists()) {
        // The stored lists come in on a later turn too: the first question asks for them.
        (void)lists->shoppingLists();
        platform::RunLoop::runUntil([&] { return !lists->isLoadingShoppingLists(); });
        facts.lists = lists->shoppingLists().size();
    }
    facts.shop = delegate->shopId();
    facts.loggedIn = delegate->loggedIn();
    facts.installationId = ZDRUserIdUtil::getUserIdForAppId(std::nullopt).value_or("(none)");
    return facts;
}

// The facts of the shared first start, kept beside its data directory: one field a line.
void writeSeededFacts(const fs::path& file, const Facts& f) {
    std::ofstream(file, std::ios::trunc) << f.articles << "\n" << f.departments << "\n" << f.basket << "\n" << f.favourites
                                         << "\n" << f.lists << "\n" << f.shop << "\n" << f.loggedIn << "\n"
                                         << f.catalogueLoads << "\n" << f.installationId << "\n";
}

std::optional<Facts> readSeededFacts(const fs::path& file) {
    std::ifstream in(file);
    Facts f;
    if (!(in >> f.articles >> f.departments >> f.basket >> f.favourites >> f.lists >> f.shop >> f.loggedIn >>
          f.catalogueLoads >> f.installationId))
        return std::nullopt;
    return f;
}

// What makes a shared first start this run's: the test program (its size and time: a rebuilt application never
// checks against an older one's directory) and the process that runs the cases (CTest, by its id and start
// time), so every run of the table makes its own.
std::string damageSeedStamp() {
    struct stat program {};
    ::stat("/proc/self/exe", &program);
    std::string parentStart;
    std::ifstream parent("/proc/" + std::to_string(::getppid()) + "/stat");
    std::string field;
    for (int i = 1; parent >> field && i <= 22; ++i)
        if (i == 22) parentStart = field;
    return std::to_string(program.st_size) + " " + std::to_string(program.st_mtim.tv_sec) + "." +
           std::to_string(program.st_mtim.tv_nsec) + " " + std::to_string(::getppid()) + " " + parentStart;
}

// Held while a case makes or reads the shared first start, so that the cases running side by side make it once.
class DamageSeedLock {
public:
    explicit DamageSeedLock(const fs::path& file) : fd_(::open(file.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0644)) {
        if (fd_ >= 0) ::flock(fd_, LOCK_EX);
    }
    ~DamageSeedLock() {
        if (fd_ >= 0) ::close(fd_);  // closing lets go of the lock
    }
    DamageSeedLock(const DamageSeedLock&) = delete;
    DamageSeedLock& operator=(const DamageSeedLock&) = delete;

private:
    int fd_;
};

struct Damage {
    const char* name;
    std::function<void(const fs::path&)> apply;
};

void overwrite(const fs::path& path, uintmax_t offset, const std::string& bytes) {
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(std::streamoff(offset));
    file.write(bytes.data(), std::streamsize(bytes.size()));
}

const Damage kDamages[] = {
    {"cut to 0", [](const fs::path& p) { fs::resize_file(p, 0); }},
    {"cut to half", [](const fs::path& p) { fs::resize_file(p, fs::file_size(p) / 2); }},
    {"zeroed", [](const fs::path& p) { overwrite(p, 0, std::string(fs::file_size(p), '\0')); }},
    {"bytes flipped", [](const fs::path& p) {
         // Every byte of a stretch in the header and one in the middle turned over.
         uintmax_t size = fs::file_size(p);
         for (uintmax_t offset : {std::min<uintmax_t>(size / 8, 40), size / 2}) {
             std::string bytes(std::min<uintmax_t>(32, size - offset), '\0');
             std::ifstream(p, std::ios::binary).seekg(std::streamoff(offset)).read(bytes.data(), std::streamsize(bytes.size()));
             for (char& c : bytes) c = char(~c);
             overwrite(p, offset, bytes);
         }
     }},
    {"replaced by a folder", [](const fs::path& p) {
         fs::remove(p);
         fs::create_directories(p / "inside");
     }},
    {"deleted", [](const fs::path& p) { fs::remove(p); }},
};

// The kinds of store file, by their place in the data directory.
struct Kind {
    const char* name;
    std::function<bool(const std::string& relative)> holds;
    // Only the first file (by name) of each store folder is taken.
    bool onePerStore = false;
};

bool startsWith(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }
bool endsWith(const std::string& s, const std::string& suffix) {
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}
// "<domain>/<store>/<store>.dat" below a resources folder: a key-value store.
bool isKeyValueStore(const std::string& relative, const std::string& resources) {
    if (!startsWith(relative, resources)) return false;
    fs::path p(relative.substr(resources.size()));
    auto parts = std::vector<fs::path>(p.begin(), p.end());
    return parts.size() == 3 && parts[2] == parts[1].string() + ".dat";
}

const Kind kKinds[] = {
    {"catalogue_stores", [](const std::string& r) { return isKeyValueStore(r, "Library/Caches/resources/") && startsWith(r, "Library/Caches/resources/1/"); }},
    {"catalogue_objects", [](const std::string& r) {
         // One object file of each object store of the catalogue.
         return startsWith(r, "Library/Caches/resources/1/") && !isKeyValueStore(r, "Library/Caches/resources/") &&
                endsWith(r, ".dat") && fs::path(r).parent_path().parent_path() != "Library/Caches/resources";
     }, true},
    {"other_server_stores", [](const std::string& r) {
         return isKeyValueStore(r, "Library/Caches/resources/") && !startsWith(r, "Library/Caches/resources/1/");
     }},
    {"meta_files", [](const std::string& r) {
         return r == "Documents/resources/meta.dat" ||
                (startsWith(r, "Library/Caches/resources/") && fs::path(r).parent_path().parent_path() == "Library/Caches/resources" &&
                 endsWith(r, ".dat"));
     }},
    {"user_stores", [](const std::string& r) {
         return isKeyValueStore(r, "Documents/resources/") || startsWith(r, "Documents/resources/-1/");
     }},
    {"indexes_and_sync_states", [](const std::string& r) {
         return startsWith(r, "Library/Caches/idx/") || startsWith(r, "Library/Caches/sync/");
     }},
    {"preferences", [](const std::string& r) { return startsWith(r, "Library/Preferences/") && endsWith(r, ".plist"); }},
    {"key_chain", [](const std::string& r) { return r == "Library/Keychains/keychain.db" || r == "Library/Keychains/keychain.key"; }},
};

// The lines a repair writes: they name the file it repaired.
bool isRepairLine(const std::string& line) {
    return line.find("Damaged file ") != std::string::npos || line.find("Missing file ") != std::string::npos ||
           line.find("user defaults: ") != std::string::npos ||
           line.find("key chain: ") != std::string::npos || line.find("cut off: its catalogue is emptied") != std::string::npos ||
           line.find("Something other than ") != std::string::npos;
}

void copyTree(const fs::path& from, const fs::path& to) {
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing | fs::copy_options::copy_symlinks);
}

class DamageTableTest : public ::testing::TestWithParam<std::tuple<Kind, Damage>> {
protected:
    // What the table checks is the data a start ends with, not how its screens move: without animations a start
    // spends no time in transitions and fades (about a second of a damaged start's wall time went there, and
    // the end waited for fades to let go of their views).
    void SetUp() override { UIView::setAnimationsEnabled(false); }
    void TearDown() override { UIView::setAnimationsEnabled(true); }

    // One start on the data directory in force: the script, then the facts.
    Facts start(const std::string& script, std::ostringstream& out) {
        DrivenRun run;
        run.script = scripts / "script.txt";
        std::ofstream(run.script, std::ios::trunc) << script;
        run.port = application.port();
        Facts facts;
        run.extend = [&](Driver& driver) {
            driver.registerTestCommand("seed", "seed", [](Driver& d, const Driver::Arguments&) {
                auto delegate = AppDelegate::shared();
                delegate->basket()->increasePositionQuantityWithPosition(std::make_shared<ArticlePosition>(1, 1));
                delegate->basket()->increasePositionQuantityWithPosition(std::make_shared<ArticlePosition>(6, 2));
                delegate->favoriteList()->addArticlePosition(std::make_shared<ArticlePosition>(1, 1));
                delegate->favoriteList()->addArticlePosition(std::make_shared<ArticlePosition>(2, 1));
                delegate->userLists()->storeShoppingList(std::make_shared<ShoppingList>(std::string("Garten")));
                d.settle();
            });
            driver.registerTestCommand("facts", "facts", [&](Driver&, const Driver::Arguments&) {
                facts = currentFacts();
                told_.clear();
                for (const auto& alert : UIAlertBase::history()) told_ += alert.title + ": " + alert.message + "\n";
            });
        };
        ZDRUserIdUtil::resetCache();  // the id as this start finds it, not as the last one left it in memory
        UIAlertBase::clearHistory();  // what this start tells the user
        int status = runDriven(run, out, out);
        EXPECT_EQ(status, 0) << out.str();
        return facts;
    }

    std::string told_;  // the alerts of the last start, a line each
    testsupport::TempDir scripts{"shopclient-damage-scripts"};
    DemoApplication application;
};

// The first start: shop, login, sync, then the user's data.
const char* kSeedScript = R"(wait text "Demo-Shop" 10
tap text "Demo-Shop"
wait label username 10
tap label username
type demo
tap label password
type demo-pass
tap label rememberPassword
tap button Anmelden
wait notification syncFinished 30
wait condition idle 30
seed
wait condition idle 30
facts
)";
// A later start: whatever it does at start (a sync when the catalogue needs one) has ended.
const char* kCheckScript = R"(wait condition idle 30
facts
)";

TEST_P(DamageTableTest, EveryDamagedFileIsRepairedWithoutLosingTheUsersData) {
    const Kind& kind = std::get<0>(GetParam());
    const Damage& damage = std::get<1>(GetParam());
    // The first start (shop, login, sync, the user's data) is the same for every case: the first case of the run
    // makes it in the build folder, the others copy it (a first sync per case cost most of the table's time).
    const fs::path shared = fs::path(SHOPCLIENT_BINARY_DIR) / "tests" / "damage-table-home";
    const fs::path seed = shared / "data";
    Facts seeded;
    {
        fs::create_directories(shared);
        DamageSeedLock lock(shared.string() + ".lock");
        const std::string stamp = damageSeedStamp();
        std::string madeFor;
        std::getline(std::ifstream(shared / "stamp"), madeFor);
        std::optional<Facts> kept = madeFor == stamp ? readSeededFacts(shared / "facts") : std::nullopt;
        if (kept) {
            seeded = *kept;
        } else {
            fs::remove_all(shared);
            FreshInstallation data("shopclient-damage");
            std::ostringstream out;
            seeded = start(kSeedScript, out);
            ASSERT_GT(seeded.articles, 0u) << out.str();
            ASSERT_EQ(seeded.basket, 2u) << out.str();
            ASSERT_EQ(seeded.favourites, 2u) << out.str();
            ASSERT_EQ(seeded.lists, 1u) << out.str();
            ASSERT_TRUE(seeded.loggedIn) << out.str();
            fs::create_directories(seed);
            copyTree(data.path(), seed);
            writeSeededFacts(shared / "facts", seeded);
            std::ofstream(shared / "stamp", std::ios::trunc) << stamp << "\n";  // last: the directory is whole
        }
    }
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(seed)) {
        std::string relative = fs::relative(entry.path(), seed).string();
        if (entry.is_regular_file() && kind.holds(relative)) files.push_back(relative);
    }
    std::sort(files.begin(), files.end());
    if (kind.onePerStore) {
        std::set<std::string> stores;
        std::erase_if(files, [&](const std::string& r) {
            return !stores.insert(fs::path(r).parent_path().parent_path().string()).second;
        });
    }
    ASSERT_FALSE(files.empty()) << "no file of this kind: nothing is checked";

    // The used data directories are removed on threads of their own while the next start runs (FreshInstallation::
    // moveAside); the test ends when all of them are gone.
    std::vector<std::future<void>> removals;
    for (const auto& file : files) {
        {
            SCOPED_TRACE(file + ", " + damage.name);
            FreshInstallation data("shopclient-damage");
            copyTree(seed, data.path());
            fs::path path = fs::path(data.path()) / file;
            damage.apply(path);

            std::ostringstream out;
            Facts after;
            std::vector<std::string> lines;
            {
                testsupport::LogCapture log;
                after = start(kCheckScript, out);
                lines = log.lines();
            }
            std::vector<std::string> repairs;
            for (const auto& line : lines)
                if (isRepairLine(line)) repairs.push_back(line);
            std::string logged;
            for (const auto& line : lines) logged += "  " + line + "\n";

            bool setAside = false;
            std::error_code ec;
            for (fs::directory_iterator it(path.parent_path(), ec), end; !ec && it != end; it.increment(ec))
                setAside |= it->path().filename().string().find(path.filename().string() + ".damaged") == 0;
            // A deleted file that the start needed is named (as missing, or the settings as lost): it counts as
            // repaired.
            const bool deleted = std::string(damage.name) == "deleted";
            const bool repaired = setAside || (deleted && !repairs.empty());
            // Exactly one line for a repaired file, naming it; none for a file that was not repaired.
            EXPECT_EQ(repairs.size(), repaired ? 1u : 0u) << logged;
            if (deleted) {
                // The stores of what the user keeps by hand (read at every start) and the settings are named when
                // deleted; a catalogue store the start reads is named and filled again (the facts below).
                const bool mustBeNamed = file == "Documents/resources/4711/33/33.dat" ||
                                         file == "Documents/resources/4711/21/21.dat" ||
                                         file == "Documents/resources/4711/35/35.dat" ||
                                         startsWith(file, "Library/Preferences/");
                if (mustBeNamed) {
                    EXPECT_TRUE(repaired) << "no line names the deleted file\n" << logged;
                }
            }
            if (repaired && !repairs.empty() && !startsWith(file, "Library/Preferences/")) {
                // Named as the store knows it (its folders may be joined with a doubled slash); the key chain
                // names its folder.
                std::string tail = startsWith(file, "Library/Keychains/")
                                       ? std::string("Keychains/")
                                       : fs::path(file).parent_path().filename().string() + "/" + fs::path(file).filename().string();
                EXPECT_NE(repairs[0].find(tail), std::string::npos) << repairs[0];
            }

            Facts expected = seeded;
            // The stores of the device's own data: what such a store held is gone, and its line says what.
            const std::pair<const char*, std::pair<const char*, size_t Facts::*>> kOwnData[] = {
                {"Documents/resources/4711/33/33.dat", {"every BASKETPOSITION record", &Facts::basket}},
                {"Documents/resources/4711/21/21.dat", {"every SHOPPINGLIST record", &Facts::lists}},
                {"Documents/resources/4711/35/35.dat", {"every FAVORITEARTICLE record", &Facts::favourites}},
            };
            const std::pair<const char*, const char*> kToldLoss[] = {
                {"Documents/resources/4711/33/33.dat", "Der gespeicherte Warenkorb fehlte oder war beschädigt"},
                {"Documents/resources/4711/21/21.dat", "Die gespeicherten Einkaufslisten fehlten oder waren beschädigt"},
                {"Documents/resources/4711/35/35.dat", "Die gespeicherten Favoriten fehlten oder waren beschädigt"},
            };
            for (const auto& [store, loss] : kOwnData) {
                if (file != store || !repaired || repairs.empty()) continue;
                expected.*(loss.second) = after.*(loss.second);
                EXPECT_NE(repairs[0].find(loss.first), std::string::npos) << repairs[0];
                EXPECT_NE(repairs[0].find("kept on this device only"), std::string::npos) << repairs[0];
                // What held something is gone, and the user is told so.
                if (after.*(loss.second) < seeded.*(loss.second)) {
                    for (const auto& [toldStore, text] : kToldLoss) {
                        if (toldStore != file) continue;
                        EXPECT_NE(told_.find(text), std::string::npos) << "told:\n" << told_;
                    }
                }
            }
            if (startsWith(file, "Library/Keychains/") && (setAside || deleted)) {
                // The key chain's secrets are gone with it: the remembered login and the installation id. A new
                // id is made and kept from then on.
                expected.loggedIn = after.loggedIn;
                expected.installationId = after.installationId;
                EXPECT_NE(after.installationId, "(none)");
            }
            EXPECT_EQ(after, expected) << logged << out.str();
            if (auto used = data.moveAside(); !used.empty())
                removals.push_back(std::async(std::launch::async, [used] {
                    std::error_code ignored;
                    fs::remove_all(used, ignored);
                }));
        }
    }
}

// One CTest per kind and damage, so that they run side by side.
INSTANTIATE_TEST_SUITE_P(Kinds, DamageTableTest, ::testing::Combine(::testing::ValuesIn(kKinds), ::testing::ValuesIn(kDamages)),
                         [](const ::testing::TestParamInfo<std::tuple<Kind, Damage>>& info) {
                             std::string name = std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

}  // namespace

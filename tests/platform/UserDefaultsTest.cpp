/*
 * Checks a settings store that answers reads from memory and keeps its values in a property list
 * file. Typical tests change values through one object and open a second one on the same path,
 * which shows what really reached the disk. Others alter, break, delete or block the file behind
 * the object's back and then check the return values, the values still held and the log. The
 * fixture gives each test an empty directory, so no settings carry over from one to the next.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include "platform/Directories.h"
#include "platform/Exception.h"
#include "platform/Object.h"
#include "platform/UserDefaults.h"
#include "support/LogCapture.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {
// The directory name carries the process id, so test processes running at the same time do not
// share files. The directory is only removed here, not created: a first write has to make both it
// and the Preferences folder.
class UserDefaultsTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("defaults-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        path = (dir / "Preferences/test.plist").string();
    }
    void TearDown() override { fs::remove_all(dir); }
    // Replaces the file without telling any open store. An output stream creates no folders, so
    // Preferences must already exist, either from an earlier stored value or from an explicit
    // create_directories.
    void writeOutside(const std::string& text) {
        std::ofstream(path, std::ios::trunc) << text;
    }
    fs::path dir;
    std::string path;
};
}  // namespace

TEST_F(UserDefaultsTest, TypedValuesSurviveARestart) {
    {
        // The inner scope ends this object before the file is examined, so the reads below can
        // only be answered from disk.
        UserDefaults defaults(path);
        defaults.setBool(true, "reset");
        defaults.setInteger(170, "serializationVersionMinor");
        defaults.setDouble(1.5e9, "syncExpirationDate");
        defaults.setObject(Value("anna"), "user");
        defaults.setObject(Value(Date(1700000000)), "when");
        defaults.setObject(Value(Value::Bytes{1, 2, 3}), "blob");
        defaults.setObject(Value(Value::Array{Value(1), Value("two")}), "list");
        defaults.setObject(Value(Value::Dictionary{{"k", Value(true)}}), "dict");
    }
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The mask drops the file type bits; what remains must be read and write for the owner and
    // nothing for anyone else.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    UserDefaults again(path);
    EXPECT_TRUE(again.boolForKey("reset"));
    EXPECT_EQ(again.integerForKey("serializationVersionMinor"), 170);
    EXPECT_EQ(again.doubleForKey("syncExpirationDate"), 1.5e9);
    EXPECT_EQ(again.stringForKey("user"), "anna");
    // A number converts to text on request, while a list has no text form and gives an empty
    // optional further down.
    EXPECT_EQ(again.stringForKey("serializationVersionMinor"), "170");
    EXPECT_EQ(again.dateForKey("when"), Date(1700000000));
    EXPECT_EQ(again.dataForKey("blob"), (Value::Bytes{1, 2, 3}));
    EXPECT_EQ(again.arrayForKey("list")->size(), 2u);
    EXPECT_EQ(again.dictionaryForKey("dict")->at("k"), Value(true));
    // Absent keys and keys of another kind.
    EXPECT_FALSE(again.boolForKey("nothing"));
    EXPECT_EQ(again.integerForKey("nothing"), 0);
    EXPECT_FALSE(again.stringForKey("list"));
    EXPECT_FALSE(again.dateForKey("user"));
    EXPECT_TRUE(again.objectForKey("nothing").isNone());
}

TEST_F(UserDefaultsTest, RemovalAndRegisteredDefaults) {
    UserDefaults defaults(path);
    defaults.registerDefaults({{"serializationVersionMajor", Value(-1)}, {"theme", Value("light")}});
    EXPECT_EQ(defaults.integerForKey("serializationVersionMajor"), -1);
    defaults.setInteger(2, "serializationVersionMajor");
    EXPECT_EQ(defaults.integerForKey("serializationVersionMajor"), 2);
    defaults.removeObjectForKey("serializationVersionMajor");
    EXPECT_EQ(defaults.integerForKey("serializationVersionMajor"), -1);  // the registered one again
    defaults.setObject(Value("x"), "gone");
    // Storing an empty value acts as a removal, so the key is absent in memory and in the file.
    defaults.setObject(Value(), "gone");
    // The two entries are the registered ones, serializationVersionMajor and theme. The explicit 2
    // was removed and so was "gone", which shows that registered defaults are part of this view.
    EXPECT_EQ(defaults.dictionaryRepresentation().size(), 2u);
    UserDefaults again(path);
    EXPECT_TRUE(again.objectForKey("gone").isNone());
    EXPECT_TRUE(again.objectForKey("theme").isNone());  // registered defaults are never written
}

TEST_F(UserDefaultsTest, SeesOutsideChangesAfterSynchronize) {
    UserDefaults defaults(path);
    defaults.setBool(false, "reset");
    defaults.setInteger(1, "mine");
    writeOutside(R"(<plist><dict><key>reset</key><true/><key>mine</key><integer>1</integer></dict></plist>)");
    EXPECT_FALSE(defaults.boolForKey("reset"));  // reads answer from memory
    EXPECT_TRUE(defaults.synchronize());
    EXPECT_TRUE(defaults.boolForKey("reset"));

    // A change of ours keeps the outside change of another key.
    writeOutside(R"(<plist><dict><key>reset</key><true/><key>outside</key><string>o</string></dict></plist>)");
    // The outside file has no "mine" at this point. The change must therefore read the file again,
    // take over "outside" from it and add its own key, instead of writing out the older copy in
    // memory.
    defaults.setInteger(2, "mine");
    UserDefaults other(path);
    EXPECT_EQ(other.stringForKey("outside"), "o");
    EXPECT_EQ(other.integerForKey("mine"), 2);
}

TEST_F(UserDefaultsTest, BrokenFileKeepsValuesInMemoryUntilWritten) {
    fs::create_directories(dir / "Preferences");
    writeOutside("<plist><dict><key>x</key>");
    UserDefaults defaults(path);  // moved aside in one logged line, treated as empty; the first change makes it anew
    EXPECT_TRUE(defaults.objectForKey("x").isNone());
    EXPECT_TRUE(defaults.wasDamaged());
    int setAside = 0;
    for (const auto& entry : fs::directory_iterator(dir / "Preferences"))
        setAside += entry.path().filename().string().find(".damaged-") != std::string::npos;
    EXPECT_EQ(setAside, 1);
    // The damaged file has been moved away, so a second store finds no file at all, and a missing
    // file does not count as damage.
    EXPECT_FALSE(UserDefaults(path).wasDamaged());
    defaults.setInteger(5, "a");
    writeOutside("garbage");
    // Failing to read the file must not empty the store: synchronize reports false and "a" stays
    // 5. The next change then writes "a" along with "b", as the reopened store shows.
    EXPECT_FALSE(defaults.synchronize());
    EXPECT_EQ(defaults.integerForKey("a"), 5);
    defaults.setInteger(6, "b");  // written over the broken file
    UserDefaults again(path);
    EXPECT_EQ(again.integerForKey("a"), 5);
    EXPECT_EQ(again.integerForKey("b"), 6);
}

// The file (or its folder) deleted while the application runs, by a cleaning tool or a person at the shell: the
// next change, or a synchronize, writes back every value held, not the changed key alone over nothing.
TEST_F(UserDefaultsTest, AFileDeletedWhileOpenIsWrittenBackWhole) {
    struct Case {
        const char* name;
        std::function<void()> remove;
        bool change;  // else a synchronize alone
    };
    const Case cases[] = {
        {"the file deleted, then a change", [this] { fs::remove(path); }, true},
        {"the folder deleted, then a change", [this] { fs::remove_all(dir); }, true},
        {"the file deleted, then a synchronize", [this] { fs::remove(path); }, false},
    };
    for (const auto& c : cases) {
        // Each case starts without a file, otherwise "c" from the first case would still be there
        // in the third.
        fs::remove_all(dir);
        UserDefaults defaults(path);
        defaults.setInteger(5, "a");
        defaults.setObject(Value(std::string("kept")), "b");
        c.remove();
        // Capturing starts after the deletion, so the expected line has to come from the change or
        // synchronize that follows.
        testsupport::LogCapture log;
        bool written = c.change ? defaults.setObject(Value(int64_t(6)), "c") : defaults.synchronize();
        EXPECT_TRUE(written) << c.name;
        EXPECT_EQ(defaults.integerForKey("a"), 5) << c.name;
        UserDefaults again(path);
        EXPECT_EQ(again.integerForKey("a"), 5) << c.name;
        EXPECT_EQ(again.stringForKey("b"), "kept") << c.name;
        // The case with synchronize alone never sets "c", and an absent integer reads as 0.
        EXPECT_EQ(again.integerForKey("c"), c.change ? 6 : 0) << c.name;
        EXPECT_TRUE(log.contains("deleted while open")) << c.name;
    }
}

TEST_F(UserDefaultsTest, AFileInTheEncodingItNamesIsReadNotSetAside) {
    // Mended fault: a settings file saved in ISO 8859-1 (as its declaration says) was taken for damaged and set
    // aside, and every setting in it was lost.
    fs::create_directories(dir / "Preferences");
    // The byte FC is u-umlaut in ISO 8859-1 but is not valid UTF-8, so the file can be read only
    // by following its declaration. In memory the letter becomes the two UTF-8 bytes C3 BC.
    writeOutside("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<plist version=\"1.0\"><dict>"
                 "<key>city</key><string>Z\xFCrich</string><key>count</key><integer>3</integer></dict></plist>\n");
    UserDefaults defaults(path);
    EXPECT_FALSE(defaults.wasDamaged());
    EXPECT_EQ(defaults.stringForKey("city").value_or(""), "Z\xC3\xBCrich");
    EXPECT_EQ(defaults.integerForKey("count"), 3);
    // Forces the file to be written again, so the last two checks cover the converted text after a
    // round trip through the store's own output.
    defaults.setInteger(4, "count");
    UserDefaults again(path);
    EXPECT_EQ(again.stringForKey("city").value_or(""), "Z\xC3\xBCrich");
    EXPECT_EQ(again.integerForKey("count"), 4);
}

TEST_F(UserDefaultsTest, AFileInTheFoldersPlaceIsSetAsideOnce) {
    // Mended fault: with a file where the settings' folder should be, no setting could ever be stored; every run
    // started as one whose settings were lost, and every change logged two lines.
    fs::create_directories(dir);
    std::ofstream(dir / "Preferences") << "a file where the folder should be";
    {
        testsupport::LogCapture log;
        UserDefaults defaults(path);
        EXPECT_TRUE(defaults.wasDamaged());
        EXPECT_TRUE(defaults.setObject(Value(5), "a"));
        // One line covers both the opening and the change: once the obstacle is moved, the write
        // succeeds and has nothing to report.
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_NE(log.lines()[0].find("is not a folder; moved to"), std::string::npos) << log.lines()[0];
    }
    UserDefaults again(path);
    EXPECT_FALSE(again.wasDamaged());
    EXPECT_EQ(again.integerForKey("a"), 5);
    int setAside = 0;
    for (const auto& entry : fs::directory_iterator(dir))
        setAside += entry.path().filename().string().rfind("Preferences.damaged-", 0) == 0 && entry.is_regular_file();
    EXPECT_EQ(setAside, 1);
}

TEST_F(UserDefaultsTest, UnwritableFileKeepsChangesPendingUntilSynchronizeSucceeds) {
    fs::create_directories(dir);
    UserDefaults defaults(path);
    // Put in the folder's place after the start (at the start it would be set aside, above).
    std::ofstream(dir / "Preferences") << "a file where the directory should be";
    // This write fails, yet the value is readable at once. Memory is updated whether or not the
    // file could be written.
    defaults.setInteger(7, "kept");
    EXPECT_EQ(defaults.integerForKey("kept"), 7);
    EXPECT_FALSE(defaults.synchronize());
    EXPECT_FALSE(defaults.setObject(Value(8), "also kept"));  // a change says whether it is written
    fs::remove(dir / "Preferences");
    // With the obstacle gone, this call creates the folder and writes what was pending, without
    // the values being set again.
    EXPECT_TRUE(defaults.synchronize());
    EXPECT_TRUE(defaults.removeObjectForKey("also kept"));
    EXPECT_EQ(UserDefaults(path).integerForKey("kept"), 7);
}

TEST_F(UserDefaultsTest, RefusesValuesAPropertyListCannotHold) {
    UserDefaults defaults(path);
    EXPECT_THROW(defaults.setObject(Value(std::make_shared<Object>()), "o"), Exception);
    // An empty value is refused inside an array, although at the top level it means removal. A
    // refused call leaves nothing behind in memory, as the next check shows for "o".
    EXPECT_THROW(defaults.setObject(Value(Value::Array{Value()}), "a"), Exception);
    EXPECT_TRUE(defaults.objectForKey("o").isNone());
}

TEST_F(UserDefaultsTest, ConcurrentWritersLoseNothing) {
    // Two stores on one path stand in for two independent writers. Threads 1 and 3 use the first,
    // 0 and 2 the second, so there is contention both within one object and between the two.
    UserDefaults first(path), second(path);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 10; ++i) (t % 2 ? first : second).setInteger(i, "k" + std::to_string(t) + "-" + std::to_string(i));
        });
    for (auto& th : threads) th.join();
    // Four threads with ten distinct keys each make 40. A writer that saved only its own view
    // would erase keys of the other store and leave fewer.
    EXPECT_EQ(UserDefaults(path).dictionaryRepresentation().size(), 40u);
}

TEST_F(UserDefaultsTest, StandardDefaultsLiveInTheDataDirectory) {
    Directories::setDataDirectory(dir.string());
    // The standard store is shared by the whole process, so it is dropped after the directory
    // changes and is built anew from the new path. The same is done at the end, so that later
    // tests do not get a store in a deleted directory.
    UserDefaults::resetStandard();
    auto standard = UserDefaults::standard();
    EXPECT_EQ(standard, UserDefaults::standard());
    EXPECT_EQ(standard->path().rfind(dir.string() + "/Library/Preferences/", 0), 0u) << standard->path();
    standard->setBool(true, "flag");
    EXPECT_TRUE(fs::exists(standard->path()));
    UserDefaults::resetStandard();
    Directories::setDataDirectory({});
}

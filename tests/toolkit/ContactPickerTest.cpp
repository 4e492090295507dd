/*
 * Checks how people are read from vCard text and how the contact picker walks through a list of
 * desired properties for the chosen person. The walk reports a property with a single value at
 * once, skips a missing one and stops at one with several values until a value is chosen on a
 * card, then reports the end. A recording delegate turns these reports into lines of text, so a
 * test compares their content and order in one step. Further tests cover cancelling, the same
 * choices made by a driver script, and a damaged contacts file in the bundle.
 */
#include <gtest/gtest.h>
#include <fstream>
#include <sstream>
#include "platform/ui/Driver.h"
#include "platform/ui/URLNavigator.h"
#include "platform/ui/AddressBook.h"
#include "platform/ui/ControllerTestSupport.h"
#include "platform/Bundle.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"
#include "toolkit/ZDRContactPickerController.h"

using namespace platform;

namespace {

// Built from the source directory given at compile time, so it does not depend on where the tests
// are started.
std::string contactsFile() { return std::string(SHOPCLIENT_SOURCE_DIR) + "/tests/toolkit/data/contacts.vcf"; }

// Records what the picker reports as "<message> <detail>".
class RecordingPickerDelegate : public ZDRContactPickerControllerDelegate {
public:
    std::vector<std::string> log;
    void contactPickerDidCancel(ZDRContactPickerController&) override { log.push_back("cancel"); }
    void contactPickerDidFinish(ZDRContactPickerController&) override { log.push_back("finish"); }
    void contactPickerDidSelectValue(ZDRContactPickerController&, const Value& value, ABPropertyID property) override {
        log.push_back("value " + std::to_string(property) + " " + (value.isString() ? value.string() : value.debugDescription()));
    }
    void contactPickerDidSelectPerson(ZDRContactPickerController&, const ABRecordRef& person) override {
        log.push_back("person " + person->compositeName());
    }
};

// Shows a plain parent controller that the picker is presented on. The delegate belongs to the
// fixture and so outlasts the picker's use of it.
class ContactPickerTest : public uitest::ControllerTest {
protected:
    void SetUp() override {
        ControllerTest::SetUp();
        parent = make("form");
        window->setRootViewController(parent);
        settle();
    }
    // A picker over the parent with the people of the vCard file.
    std::weak_ptr<ZDRContactPickerController> present(std::vector<ABPropertyID> desired) {
        auto picker = ZDRContactPickerController::make();
        picker->setContactPickerDelegate(delegate);
        picker->setDesiredAddressBookProperties(std::move(desired));
        // The people are loaded before the picker is presented, so selectPerson(0) has somebody to
        // choose. The call returns an error if there is one, hence the expectation of false.
        EXPECT_FALSE(picker->peoplePickerNavigationController()->loadPeopleFromVCardFile(contactsFile()));
        presentModalContactPickerController(*parent, picker, false);
        settle();
        return picker;  // kept alive by its presentation
    }
    std::shared_ptr<uitest::LoggingController> parent;
    std::shared_ptr<RecordingPickerDelegate> delegate = std::make_shared<RecordingPickerDelegate>();
};

TEST_F(ContactPickerTest, VCardPeopleAndTheirValues) {
    auto result = ABPersonCreatePeopleFromVCardFile(contactsFile());
    ASSERT_FALSE(result.error) << result.error->message();
    ASSERT_EQ(result.people.size(), 2u);
    const auto& kim = *result.people[0];
    EXPECT_EQ(kim.value(kABPersonFirstNameProperty), Value("Kim"));
    EXPECT_EQ(kim.value(kABPersonLastNameProperty), Value("Lee"));
    EXPECT_EQ(kim.value(kABPersonOrganizationProperty), Value("Lee & Partner"));
    EXPECT_EQ(kim.value(kABPersonDepartmentProperty), Value("Purchasing"));
    EXPECT_EQ(kim.value(kABPersonNoteProperty), Value("Deliveries to the back door, please. Ring twice."));
    // A property the card lacks reads as no value at all rather than as an empty string, which is
    // what lets the walk skip it.
    EXPECT_TRUE(kim.value(kABPersonMiddleNameProperty).isNone());
    auto emails = kim.multiValue(kABPersonEmailProperty);
    ASSERT_TRUE(emails);
    ASSERT_EQ(emails->count(), 2u);
    EXPECT_EQ(emails->valueAtIndex(1), Value("kim@example.net"));
    EXPECT_EQ(emails->labelAtIndex(0), "work");
    auto address = kim.multiValue(kABPersonAddressProperty);
    ASSERT_TRUE(address);
    // An address is one value with named parts, so its parts are read by key from the entry at
    // index 0.
    EXPECT_EQ(address->valueAtIndex(0)[kABPersonAddressCityKey], Value("Zürich"));
    EXPECT_EQ(address->valueAtIndex(0)[kABPersonAddressZIPKey], Value("8001"));
    EXPECT_EQ(address->valueAtIndex(0)[kABPersonAddressStreetKey], Value("Bahnhofstrasse 12"));

    // Broken files are refused with a reason and give nobody.
    struct Case {
        // Code 3 stands for text without any card and code 2 for a card without its end. The
        // fourth text starts with a complete card and still gives nobody, so one bad card refuses
        // the whole text. The last puts 1,048,576 filler characters before a card and gets a code
        // of its own, 1.
        std::string text;
        long code;
    } broken[] = {
        {"", 3},
        {"not a contact at all", 3},
        {"BEGIN:VCARD\nN:Lee;Kim\n", 2},  // cut off
        {"BEGIN:VCARD\nN:Lee;Kim\nEND:VCARD\nBEGIN:VCARD\nN:X\n", 2},
        {std::string(1 << 20, 'x') + "BEGIN:VCARD\nEND:VCARD\n", 1},
    };
    for (const auto& c : broken) {
        auto r = ABPersonCreatePeopleFromVCardRepresentation(c.text);
        // An assertion rather than an expectation, because the next lines dereference the error.
        // The text is cut to 40 characters to keep the megabyte case out of the failure message.
        ASSERT_TRUE(r.error) << c.text.substr(0, 40);
        EXPECT_EQ(r.error->domain(), "ABVCard");
        EXPECT_EQ(r.error->code(), c.code) << c.text.substr(0, 40);
        EXPECT_TRUE(r.people.empty());
    }
    EXPECT_EQ(ABPersonCreatePeopleFromVCardFile("/nonexistent/contacts.vcf").error->code(), 4);
}

TEST_F(ContactPickerTest, AnEmptyListFinishesAsSoonAsThePersonIsChosen) {
    auto picker = present({});
    ASSERT_TRUE(picker.lock());
    auto people = picker.lock()->peoplePickerNavigationController();
    EXPECT_EQ(parent->presentedViewController(), people);
    ASSERT_TRUE(people->selectPerson(0));
    // With nothing desired there is no value to report, so the end follows the person directly.
    EXPECT_EQ(delegate->log, (std::vector<std::string>{"person Kim Lee", "finish"}));
    EXPECT_TRUE(picker.lock()->selectedValues().empty());
    EXPECT_EQ(picker.lock()->selectedPerson()->compositeName(), "Kim Lee");
    EXPECT_EQ(people->viewControllers().size(), 1u);  // the people list only: no card of the picker's own
    dismissModalContactPickerController(*parent, picker.lock(), false);
    settle();
    EXPECT_FALSE(parent->presentedViewController());
    // The test's own hold on the people controller goes first; otherwise it might be what keeps
    // the picker alive in the check below.
    people.reset();
    EXPECT_FALSE(picker.lock());  // let go once dismissed
}

TEST_F(ContactPickerTest, SeveralAddressesAreChosenOnTheCardAndTheWalkGoesOn) {
    auto picker = present({kABPersonFirstNameProperty, kABPersonLastNameProperty, kABPersonEmailProperty,
                           kABPersonMiddleNameProperty, kABPersonAddressProperty});
    auto people = picker.lock()->peoplePickerNavigationController();
    ASSERT_TRUE(people->selectPerson(0));
    // The walk follows the desired list, not the card: both names have one value and are reported
    // at once, then it waits at the email property, which has two.
    EXPECT_EQ(delegate->log, (std::vector<std::string>{"person Kim Lee", "value 0 Kim", "value 1 Lee"}));
    auto card = std::dynamic_pointer_cast<ABPersonViewController>(people->topViewController());
    ASSERT_TRUE(card);
    EXPECT_EQ(card->title(), "Email");
    EXPECT_EQ(card->displayedProperties(), (std::vector<ABPropertyID>{kABPersonEmailProperty}));
    EXPECT_FALSE(card->selectValue(kABPersonPhoneProperty, 0));  // not on this card
    // Cleared so that the count of 3 below covers just what the choice of the email sets off.
    delegate->log.clear();
    ASSERT_TRUE(card->selectValue(kABPersonEmailProperty, 1));
    // The middle name is missing and skipped; the one address is taken at once; then the end.
    ASSERT_EQ(delegate->log.size(), 3u);
    EXPECT_EQ(delegate->log[0], "value 20 kim@example.net");
    EXPECT_EQ(delegate->log[1].substr(0, 9), "value 22 ");
    EXPECT_EQ(delegate->log[2], "finish");
    // A reference into the picker, which its presentation keeps alive, so it must not be used
    // after the dismissal below.
    const auto& values = picker.lock()->selectedValues();
    // Five properties were desired and four have values: the middle name leaves no entry, not even
    // an empty one.
    EXPECT_EQ(values.size(), 4u);
    EXPECT_EQ(values.at(kABPersonEmailProperty), Value("kim@example.net"));
    EXPECT_EQ(values.at(kABPersonAddressProperty)[kABPersonAddressCountryKey], Value("Switzerland"));
    // The card names its country; the form chooses countries by code.
    EXPECT_EQ(values.at(kABPersonAddressProperty)[kABPersonAddressCountryCodeKey], Value("CH"));
    dismissModalContactPickerController(*parent, picker.lock(), false);
    settle();
}

// A property named twice would send the walk back to the one after its first place for ever (first name, last name,
// first name: the main thread never came back); the list keeps each property at its first place.
TEST_F(ContactPickerTest, APropertyNamedTwiceIsAskedForOnce) {
    // Never presented: this picker shows that the duplicates already go when the list is set,
    // before any person is chosen.
    auto picker = ZDRContactPickerController::make();
    picker->setDesiredAddressBookProperties(
        {kABPersonFirstNameProperty, kABPersonLastNameProperty, kABPersonFirstNameProperty, kABPersonLastNameProperty});
    ASSERT_EQ(picker->desiredAddressBookProperties(),
              (std::vector<ABPropertyID>{kABPersonFirstNameProperty, kABPersonLastNameProperty}));
    picker.reset();
    // Last, first, last becomes last, first. The order of first mention is kept, so the log has
    // value 1 before value 0.
    auto shown = present({kABPersonLastNameProperty, kABPersonFirstNameProperty, kABPersonLastNameProperty});
    ASSERT_TRUE(shown.lock()->peoplePickerNavigationController()->selectPerson(0));
    EXPECT_EQ(delegate->log, (std::vector<std::string>{"person Kim Lee", "value 1 Lee", "value 0 Kim", "finish"}));
    dismissModalContactPickerController(*parent, shown.lock(), false);
    settle();
}

TEST_F(ContactPickerTest, CancellingReportsNoValues) {
    auto picker = present({kABPersonFirstNameProperty});
    picker.lock()->peoplePickerNavigationController()->cancel();
    // Cancelling is reported by itself, with no finish after it.
    EXPECT_EQ(delegate->log, (std::vector<std::string>{"cancel"}));
    EXPECT_TRUE(picker.lock()->selectedValues().empty());
    EXPECT_FALSE(picker.lock()->selectedPerson());
    // The value -1 serves both as the position before the first property and as the sign that none
    // follows. With the first name alone in the list, -1 leads to it and it leads back to -1; a
    // property outside the list gives -1 as well.
    EXPECT_EQ(picker.lock()->successorForProperty(-1), kABPersonFirstNameProperty);
    EXPECT_EQ(picker.lock()->successorForProperty(kABPersonFirstNameProperty), -1);
    EXPECT_EQ(picker.lock()->successorForProperty(kABPersonNoteProperty), -1);
    dismissModalContactPickerController(*parent, picker.lock(), false);
    settle();
}

TEST_F(ContactPickerTest, TheDriverPicksAPersonFromAVCardFileAndAValueOnTheCard) {
    URLNavigator navigator;
    navigator.setWindow(window);
    navigator.setRootViewController(parent);
    auto picker = present({kABPersonEmailProperty});
    std::ostringstream out, err;
    Driver driver(out, err);
    driver.registerApplicationCommands(navigator);
    std::istringstream script("contact value 0\ncontact \"" + contactsFile() + "\" 0\ncontact value 1\n");
    // The first line fails: no card is shown yet.
    EXPECT_EQ(driver.run(script, "script"), 1);
    EXPECT_NE(err.str().find("script:1: no person card is shown"), std::string::npos) << err.str();
    std::istringstream rest("contact \"" + contactsFile() + "\" 0\ncontact value 1\n");
    ASSERT_EQ(driver.run(rest, "script"), 0) << err.str();
    EXPECT_EQ(delegate->log, (std::vector<std::string>{"person Kim Lee", "value 20 kim@example.net", "finish"}));
    std::istringstream wrong("contact /nonexistent.vcf\n");
    EXPECT_EQ(driver.run(wrong, "script"), 1);
    // The error stream still holds the text of the first failure, so the new message is searched
    // for rather than compared as a whole.
    EXPECT_NE(err.str().find("cannot be read"), std::string::npos);
    dismissModalContactPickerController(*parent, picker.lock(), false);
    settle();
    // Empties the local navigator before it is destroyed at the end of the test.
    navigator.removeAllViewControllers();
}

// A damaged contacts file of the bundle leaves the picker empty; the log names the file and what is wrong with it.
TEST_F(ContactPickerTest, ADamagedBundleContactsFileIsLoggedWithItsPath) {
    testsupport::TempDir bundle;
    // The stream is a temporary that closes at the end of this statement, so the text is on disk
    // before the picker reads it.
    std::ofstream(bundle / "contacts.vcf") << "BEGIN:VCARD\nFN:Kim Lee\n";  // cut off inside the card
    Bundle::setMainBundlePath(bundle.path());
    // Capturing has to start before the picker is constructed, since the complaint is logged
    // during construction.
    testsupport::LogCapture log;
    auto picker = std::make_shared<ABPeoplePickerNavigationController>();
    // Put back right after construction, so later code does not look into the temporary directory.
    // The logged path shows that the file had been read by then.
    Bundle::setMainBundlePath("");
    EXPECT_TRUE(picker->people().empty());
    EXPECT_TRUE(log.contains(bundle / "contacts.vcf")) << ::testing::PrintToString(log.lines());
    EXPECT_TRUE(log.contains("END:VCARD is missing")) << ::testing::PrintToString(log.lines());
}

}  // namespace

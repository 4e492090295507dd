/*
 * Exercises the classes that take the place of device services: barcode reader, map, mail
 * composer, contact picker, card payment, crash reporter and address book names. The tests play
 * the user's or the device's part by calling methods such as finish, pick or decline, then compare
 * what the callbacks and getters report. The barcode and map tests draw real pictures and check
 * them by decoding or by reading a pixel. The mail flag, the crash reporter and the word source
 * are shared by the whole process, so a test that changes one has to put it back or reset it
 * first.
 */
#include <gtest/gtest.h>
#include <filesystem>
#include <string>
#include <vector>
#include "UiTestSupport.h"
#include "platform/ui/AddressBook.h"
#include "platform/ui/BarcodeReader.h"
#include "platform/ui/CGContext.h"
#include "platform/ui/MKMapView.h"
#include "platform/ui/StandIns.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/UIWords.h"

using namespace platform;

namespace {

// The bar pattern of an EAN-13 code: 95 modules, 1 for a bar.
std::string ean13Modules(const std::string& digits) {
    // Seven modules for each digit, indexed by the digit. The other two code sets are derived from
    // this one: right() swaps 0 and 1, and the G form is that result read backwards. For 0 that
    // gives 0001101, 1110010 and 0100111.
    static const char* left[] = {"0001101", "0011001", "0010011", "0111101", "0100011",
                                 "0110001", "0101111", "0111011", "0110111", "0001011"};
    // The first digit is not drawn itself; it chooses which of the next six digits use the L or
    // the G form. For a code that starts with 4 the row is LGLLGG, so the second, fifth and sixth
    // of them are G.
    static const char* parity[] = {"LLLLLL", "LLGLGG", "LLGGLG", "LLGGGL", "LGLLGG",
                                   "LGGLLG", "LGGGLL", "LGLGLG", "LGLGGL", "LGGLGL"};
    auto right = [&](int d) {
        std::string r = left[d];
        for (char& c : r) c = c == '0' ? '1' : '0';
        return r;
    };
    std::string bits = "101";
    // Expects 13 characters from '0' to '9'; they index the tables unchecked.
    const char* p = parity[digits[0] - '0'];
    for (int i = 1; i <= 6; ++i) {
        int d = digits[size_t(i)] - '0';
        if (p[i - 1] == 'L') bits += left[d];
        else {
            std::string g = right(d);
            bits += std::string(g.rbegin(), g.rend());
        }
    }
    // The centre guard separates the halves. In all there are 3 + 6 * 7 + 5 + 6 * 7 + 3 = 95
    // modules.
    bits += "01010";
    for (int i = 7; i <= 12; ++i) bits += right(digits[size_t(i)] - '0');
    return bits + "101";
}

TEST(StandInsTest, ZbarDecodesAnEan13TheTestDraws) {
    const std::string code = "4006381333931";
    std::string modules = ean13Modules(code);
    ASSERT_EQ(modules.size(), 95u);
    // Decoders need blank space on both sides of the bars. EAN-13 asks for 11 modules on the left
    // and 7 on the right, so 12 covers both. The picture is 95 * 3 + 2 * 36 = 357 wide.
    const double module = 3, quiet = 12 * module;
    CGSize size{modules.size() * module + 2 * quiet, 90};
    UIGraphicsBeginImageContextWithOptions(size, true, 1);
    CGContext* c = UIGraphicsGetCurrentContext();
    c->setFillColor(UIColor::whiteColor());
    c->fillRect(CGRectMake(0, 0, size.width, size.height));
    c->setFillColor(UIColor::blackColor());
    for (size_t i = 0; i < modules.size(); ++i)
        if (modules[i] == '1') c->fillRect(CGRectMake(quiet + double(i) * module, 10, module, 70));
    // The image has to be taken before the context ends; c must not be used after that.
    auto image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    std::string path = std::string(SHOPCLIENT_BINARY_DIR) + "/ean13.png";
    ASSERT_TRUE(image->writePNG(path));

    EXPECT_EQ(BarcodeReader::decodeImageFile(path), (std::vector<BarcodeSymbol>{{"EAN-13", code}}));

    BarcodeReader reader;
    std::vector<std::string> seen;
    reader.onScan = [&](const BarcodeSymbol& s) { seen.push_back(s.data); };
    EXPECT_FALSE(reader.scanImageFile(path));  // not running
    reader.start();
    // The reader is running now, but the picture holds an EAN-13 code, which this list leaves out.
    reader.setEnabledSymbologies({"QR-Code"});
    EXPECT_FALSE(reader.scanImageFile(path));
    // An empty list lifts the restriction instead of blocking everything, so the same picture now
    // scans.
    reader.setEnabledSymbologies({});
    EXPECT_TRUE(reader.scanImageFile(path));
    EXPECT_TRUE(reader.scanTypedCode("4311501490710"));
    EXPECT_FALSE(reader.scanImageFile(std::string(SHOPCLIENT_BINARY_DIR) + "/no-such-picture.png"));
    // Of the five attempts only the two that returned true reached onScan, the typed code by the
    // same callback as the picture.
    EXPECT_EQ(seen, (std::vector<std::string>{code, "4311501490710"}));
}

class MapViewTest : public uitest::UiTest {};

TEST_F(MapViewTest, RegionPinsOverlaysAndUserLocation) {
    struct Log : MKMapViewDelegate {
        std::vector<std::string> selected;
        void didSelectAnnotationView(MKMapView&, MKAnnotationView& v) override {
            selected.push_back(v.annotation()->title());
        }
    };
    auto log = std::make_shared<Log>();
    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 320));
    auto map = std::make_shared<MKMapView>(CGRectMake(0, 0, 320, 320));
    map->setDelegate(log);
    window->addSubview(map);
    map->addAnnotation({{52.52, 13.40}, "Store Mitte", "Open until 20:00"});
    map->addAnnotation({{52.50, 13.45}, "Store Ost", ""});
    map->setShowsUserLocation(true);
    map->updateUserLocation({52.51, 13.38});
    // Set before any point is computed: the tap and the pixel check below reuse mitte, which holds
    // only while the region stays the same.
    map->setRegion(map->regionThatFitsAnnotations(0.25));
    CGPoint mitte = map->convertCoordinateToPoint({52.52, 13.40});
    CLLocationCoordinate2D back = map->convertPointToCoordinate(mitte);
    EXPECT_NEAR(back.latitude, 52.52, 1e-9);
    EXPECT_NEAR(back.longitude, 13.40, 1e-9);
    EXPECT_GT(mitte.x, 0);
    EXPECT_LT(mitte.x, 320);
    // y grows downwards, so this taps 18 points above the coordinate itself and must still select
    // the annotation.
    window->tap({mitte.x, mitte.y - 18});
    EXPECT_EQ(log->selected, (std::vector<std::string>{"Store Mitte"}));
    map->addOverlay({{{52.52, 13.40}, {52.51, 13.38}, {52.50, 13.45}}, true, UIColor::blueColor(),
                     UIColor::colorWithRed(0.2, 0.4, 0.9, 0.2), 3});
    UIView::runUpdatePass();
    auto image = map->snapshotImage(1);
    ASSERT_TRUE(image);
    EXPECT_TRUE(image->writePNG(std::string(SHOPCLIENT_BINARY_DIR) + "/map-view.png"));
    // The overlay's fill lies between its corners.
    CGPoint ost = map->convertCoordinateToPoint({52.50, 13.45});
    // The midpoint of the two stores lies on an edge of the triangle. Going 10 further down moves
    // the sample inside, towards the side of the third corner, where the bluish fill must give
    // more blue than red.
    auto px = image->bitmap().rgbaAt(int((mitte.x + ost.x) / 2), int((mitte.y + ost.y) / 2 + 10));
    EXPECT_GT(px.b, px.r);
}

TEST(StandInsTest, ComposersAndPickersReportWhatTheTestChooses) {
    MailComposer mail;
    mail.subject = "Your list";
    mail.toRecipients = {"kim@example.org"};
    std::vector<ComposeResult> results;
    mail.onFinish = [&](ComposeResult r) { results.push_back(r); };
    mail.finish(ComposeResult::Sent);
    EXPECT_EQ(mail.result(), ComposeResult::Sent);
    MailComposer::setCanSendMail(false);
    EXPECT_FALSE(MailComposer::canSendMail());
    // The flag is static, so it is put back for the tests that run later.
    MailComposer::setCanSendMail(true);

    ContactPicker picker;
    picker.contacts = {{"Kim", "Lee", "", {"+49 30 1234"}, {}, {}}};
    std::string picked;
    picker.onPick = [&](const ContactPicker::Contact& c) { picked = c.firstName + " " + c.lastName; };
    // The list has one contact, so index 3 is out of range and is refused, while index 0 reaches
    // onPick.
    EXPECT_FALSE(picker.pick(3));
    EXPECT_TRUE(picker.pick(0));
    EXPECT_EQ(picked, "Kim Lee");

    CardPaymentController payment;
    std::string outcome;
    payment.onDeclined = [&](const std::string& e) { outcome = "declined: " + e; };
    payment.begin({"12.50", "EUR", "order-7"});
    payment.decline("card expired");
    EXPECT_EQ(outcome, "declined: card expired");
    // The request stays listed after the payment was declined.
    EXPECT_EQ(payment.requests().front().reference, "order-7");

    auto& crashes = CrashReporter::shared();
    // The reporter is a shared instance, so whatever an earlier test left in it is dropped first.
    crashes.reset();
    crashes.setPendingReport("stack");
    // Taking the report also removes it, as the next check shows.
    EXPECT_EQ(crashes.takePendingReport(), "stack");
    EXPECT_FALSE(crashes.hasPendingReport());
}

}  // namespace

// A contact card with several addresses, mails or numbers is titled with the property's name in the user's
// language where the string tables hold it, in English where they do not.
TEST(AddressBookNames, PropertyNamesComeInTheUsersLanguage) {
    setUIWordSource([](std::string_view key) -> std::optional<std::string> {
        if (key == "email") return std::string("E-Mail");
        if (key == "phone") return std::string("Telefon");
        if (key == "address") return std::string("Adresse");
        if (key == "company") return std::string("Firma");
        // No word for a key makes the lookup fall back to English: the note property comes out as
        // "Note". The unknown property 9999 gives an empty name.
        return std::nullopt;
    });
    struct Case {
        ABPropertyID property;
        const char* name;
    } cases[] = {{kABPersonEmailProperty, "E-Mail"},     {kABPersonPhoneProperty, "Telefon"},
                 {kABPersonAddressProperty, "Adresse"},  {kABPersonOrganizationProperty, "Firma"},
                 {kABPersonNoteProperty, "Note"},        {ABPropertyID(9999), ""}};
    for (const auto& c : cases) EXPECT_EQ(ABPersonCopyLocalizedPropertyName(c.property), c.name) << c.name;
    // The source would otherwise stay installed and give German words to later tests.
    setUIWordSource(nullptr);
    clearUntranslatedUIWords();
}

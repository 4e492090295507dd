#include <gtest/gtest.h>
#include "PictureSupport.h"
#include "UiTestSupport.h"
#include "platform/ui/FitCheck.h"
#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/UIWords.h"
#include "platform/StringsFile.h"
#include <algorithm>
#include <cmath>
#include <regex>
#include <string>
#include <vector>

using namespace platform;

namespace {

class DarkAlertTest : public uitest::UiTest {
protected:
    void TearDown() override {
        UIAlertBase::dismissAllSilently();
        setUIWordSource(nullptr);
        UiTest::TearDown();
    }
};

// The height of one line of an alert's message.
double messageFontLine() { return UIFont::systemFontOfSize(14)->lineHeight(); }

// The share of the rectangle's pixels that are light (all channels above 200), opaque.
double lightShare(const Bitmap& b, CGRect r) {
    int light = 0, all = 0;
    for (int y = int(r.origin.y); y < int(CGRectGetMaxY(r)); ++y)
        for (int x = int(r.origin.x); x < int(CGRectGetMaxX(r)); ++x, ++all) {
            auto p = b.rgbaAt(x, y);
            if (p.r > 200 && p.g > 200 && p.b > 200) ++light;
        }
    return all ? double(light) / all : 0;
}

TEST_F(DarkAlertTest, TheActivityAlertsWhiteSpinnerShowsOnTheDarkBox) {
    uitest::usePangoText();
    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
    window->setBackgroundColor(UIColor::whiteColor());
    auto alert = std::make_shared<UIAlertView>("Loading", "Please wait while the catalogue loads.", nullptr, "");
    alert->show();
    auto box = alert->view();
    auto spinner = std::make_shared<UIActivityIndicatorView>(UIActivityIndicatorViewStyle::White);
    CGRect b = box->bounds();
    spinner->setCenter({CGRectGetMidX(b), CGRectGetMaxY(b) - 28});
    box->addSubview(spinner);
    spinner->startAnimating();
    auto picture = uitest::writePicture(*window, "alert-dark-spinner");
    ASSERT_TRUE(picture);
    // The box sits in the middle of the window; its panel is dark and the spinner on it is light.
    CGRect boxInWindow = CGRectMake(std::round((320 - b.size.width) / 2), std::round((480 - b.size.height) / 2),
                                    b.size.width, b.size.height);
    CGRect spinnerArea = CGRectOffset(spinner->frame(), boxInWindow.origin.x, boxInWindow.origin.y);
    EXPECT_GT(lightShare(picture->bitmap(), spinnerArea), 0.03);
    auto panel = picture->bitmap().rgbaAt(int(boxInWindow.origin.x) + 12, int(CGRectGetMaxY(spinnerArea)) - 2);
    EXPECT_LT(panel.r + panel.g + panel.b, 3 * 90);
}

TEST_F(DarkAlertTest, PictureOfAnAlertWithButtons) {
    uitest::usePangoText();
    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
    window->setBackgroundColor(UIColor::whiteColor());
    auto alert = std::make_shared<UIAlertView>("Remove the list?", "The list and its 12 articles go away.", nullptr,
                                               "Cancel", std::vector<std::string>{"Remove"});
    alert->show();
    uitest::writePicture(*window, "alert-dark-buttons");
}

// An alert shown over another (a failure while a question is up) is the one a person sees and answers: the picture
// shows it alone over one dimming, as the lower one will be once it goes. Each alert drew its own dimming and box, so
// the screen went darker with every alert and the lower alert's words showed through the top one's panel.
TEST_F(DarkAlertTest, OfStackedAlertsOnlyTheTopOneIsSeen) {
    uitest::usePangoText();
    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
    window->setBackgroundColor(UIColor::whiteColor());
    auto lower = std::make_shared<UIAlertView>("Warenkorb senden?",
                                               "Der Warenkorb mit 12 Artikeln wird an die Filiale gesendet. Die "
                                               "Bestellung ist danach verbindlich.",
                                               nullptr, "Abbrechen", std::vector<std::string>{"Senden"});
    auto top = std::make_shared<UIAlertView>("Fehler", "Keine Verbindung.", nullptr, "OK");
    top->show();
    auto alone = uitest::writePicture(*window, "alert-top-alone");
    top->dismissWithClickedButtonIndex(0, false);
    lower->show();
    top->show();
    auto stacked = uitest::writePicture(*window, "alert-stacked");
    ASSERT_TRUE(alone && stacked);
    EXPECT_TRUE(alone->bitmap().pixels == stacked->bitmap().pixels);
    // The top one gone, the lower one is seen again, whole.
    top->dismissWithClickedButtonIndex(0, false);
    auto uncovered = uitest::writePicture(*window, "alert-stacked-uncovered");
    lower->dismissWithClickedButtonIndex(0, false);
    lower->show();
    auto lowerAlone = uitest::writePicture(*window, "alert-lower-alone");
    ASSERT_TRUE(uncovered && lowerAlone);
    EXPECT_TRUE(uncovered->bitmap().pixels == lowerAlone->bitmap().pixels);
}

// A delegate changes what a shown alert says (a count going up, a title saying the step): the box shows the new words.
// It drew them only when its height or the screen changed, so a text of the same height kept the old words in the
// picture, and the driver, reading what was set, agreed with neither.
TEST_F(DarkAlertTest, AnAlertWhoseTextsChangeWhileShownIsDrawnAnew) {
    uitest::usePangoText();
    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
    window->setBackgroundColor(UIColor::whiteColor());
    auto alert = std::make_shared<UIAlertView>("Schritt 1 von 3", "3 von 10 Artikeln geladen", nullptr, "Abbrechen");
    alert->show();
    ASSERT_TRUE(uitest::writePicture(*window, "alert-changing-first"));
    EXPECT_EQ(alert->textsAsDrawn(),
              (std::vector<std::string>{"Schritt 1 von 3", "3 von 10 Artikeln geladen", "Abbrechen"}));
    const double height = alert->view()->frame().size.height;
    const struct {
        const char* picture;
        std::string title, message;
    } changes[] = {
        {"alert-changing-message", "Schritt 1 von 3", "4 von 10 Artikeln geladen"},
        {"alert-changing-title", "Schritt 2 von 3", "4 von 10 Artikeln geladen"},
        {"alert-changing-both", "Schritt 3 von 3", "10 von 10 Artikeln geladen"},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.picture);
        alert->setTitle(c.title);
        alert->setMessage(c.message);
        // What the driver reads and what the picture shows are the same new words.
        EXPECT_EQ(alert->textsAsDrawn(), (std::vector<std::string>{c.title, c.message, "Abbrechen"}));
        ASSERT_TRUE(uitest::writePicture(*window, c.picture));
        std::vector<std::string> drawn;
        for (const auto& run : drawnTextRuns(*alert->view())) drawn.push_back(run.text);
        EXPECT_EQ(drawn, (std::vector<std::string>{c.title, c.message, "Abbrechen"}));
        EXPECT_EQ(alert->view()->frame().size.height, height);
    }
}

// A message too long for the screen (a list's name of 254 characters in it, on a phone turned to landscape) keeps
// the lines the box has room for, its start and its end (what the user is asked to do) with the middle of the name
// cut out at an ellipsis, so that the box stays on the screen: centred, it had put its title and first lines above
// the window and its buttons below. Upright, the same alert shows every line.
TEST_F(DarkAlertTest, AMessageTooLongForTheScreenKeepsItsStartAndEndOnIt) {
    uitest::usePangoText();
    std::string name;
    while (name.size() < 254) name += "WERKZEUGE FUER DIE WERKSTATT ";
    name.resize(254);
    const std::string message = "Die Liste \u201e" + name +
                                "\u201c gibt es nicht mehr oder sie kann nicht mehr ge\u00e4ndert werden. Bitte w\u00e4hlen "
                                "Sie eine andere Liste.";
    auto alert = std::make_shared<UIAlertView>("Einkaufslisten", message, nullptr, "Nein", std::vector<std::string>{"Ja"});
    alert->show();
    auto box = alert->view();
    auto shownWhole = [&] {
        for (const auto& run : drawnTextRuns(*box))
            if (run.text.starts_with("Die Liste")) {
                std::string read = drawnTextAsRead(*box, run);
                std::replace(read.begin(), read.end(), '\n', ' ');
                return read;
            }
        return std::string("(no message drawn)");
    };

    auto landscape = std::make_shared<UIWindow>(CGRectMake(0, 0, 568, 320));
    landscape->setBackgroundColor(UIColor::whiteColor());
    ASSERT_TRUE(uitest::writePicture(*landscape, "alert-long-message-landscape"));
    const double height = box->frame().size.height;
    EXPECT_LE(height, 320 - 2 * 20);
    EXPECT_GE(height, 320 - 2 * 20 - messageFontLine());
    const std::string read = shownWhole();
    EXPECT_EQ(read.rfind("Die Liste \u201eWERKZEUGE FUER", 0), 0u) << read;
    EXPECT_NE(read.find("\u2026"), std::string::npos) << read;
    EXPECT_TRUE(read.ends_with("Bitte w\u00e4hlen Sie eine andere Liste.")) << read;
    EXPECT_LT(read.size(), message.size()) << read;

    auto upright = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 568));
    upright->setBackgroundColor(UIColor::whiteColor());
    ASSERT_TRUE(uitest::writePicture(*upright, "alert-long-message-upright"));
    EXPECT_GT(box->frame().size.height, height);
    EXPECT_LE(box->frame().size.height, 568 - 2 * 20);
    EXPECT_EQ(shownWhole(), message);
}

// A message of one line per article a list could not give to the basket, and a last line when given.
std::string notTaken(int count, const std::string& last = {}) {
    const std::vector<std::string> tools{"Axt", "Keil", "S\u00e4ge", "Zange", "Feile", "Hobel", "Mei\u00dfel", "Bohrer",
                                         "Leim", "Nagel", "D\u00fcbel", "Haken", "Kelle", "Spachtel", "Pinsel"};
    std::string message;
    for (int i = 0; i < count; ++i)
        message += (i ? "\n" : "") + tools[size_t(i) % tools.size()] + (i < int(tools.size()) ? "" : " " + std::to_string(i)) +
                   ": nicht verf\u00fcgbar";
    return last.empty() ? message : message + "\n" + last;
}

// The text's lines between its line breaks.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    for (size_t from = 0, to = 0; to != std::string::npos; from = to + 1)
        lines.push_back(text.substr(from, (to = text.find('\n', from)) == std::string::npos ? to : to - from));
    return lines;
}

// The message of the alert as read in its box centred on a screen of that size, pictured under that name; the box
// stays within the screen less 20 points above and below.
std::string shownMessage(UIAlertView& alert, CGSize screen, const std::string& picture) {
    alert.show();
    auto box = alert.view();
    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, screen.width, screen.height));
    window->setBackgroundColor(UIColor::whiteColor());
    EXPECT_TRUE(uitest::writePicture(*window, picture));  // fits the box to the window
    EXPECT_LE(box->frame().size.height, screen.height - 2 * 20) << picture;
    for (const auto& run : drawnTextRuns(*box))
        if (run.font->pointSize() == 14) return drawnTextAsRead(*box, run);
    return "(no message drawn)";
}

// A message cut to the screen, as the user reads it: every line the box shows is a piece of one line of the message
// (less the ellipsis where it was cut) or the line that says how many whole lines were left out; the message's end
// (its question, or the last article of a list) is shown; and with that line, the lines shown whole and the number
// it gives make up every line of the message. Cut by a character, the articles a list could not give (one a line)
// ran into each other ("Meißel: nicht verfügbar Bohrer:…") and eight of them went without a word; in one line, the
// message kept its start and lost its question.
TEST_F(DarkAlertTest, AMessageCutToTheScreenSaysWhatItLeftOut) {
    uitest::usePangoText();
    std::string name;
    while (name.size() < 254) name += "WERKZEUGE FUER DIE WERKSTATT ";
    name.resize(254);
    const std::string question = "Die \u00fcbrigen Artikel liegen im Warenkorb. M\u00f6chten Sie den Warenkorb jetzt "
                                 "\u00f6ffnen und die Bestellung abschlie\u00dfen?";
    const std::string paragraph(
        "Die Artikel dieser Liste sind im Lager nicht mehr vorhanden, und der Shop kann sie zurzeit nicht liefern. "
        "Sobald sie wieder vorr\u00e4tig sind, k\u00f6nnen Sie die Liste erneut in den Warenkorb legen.");
    struct Case {
        const char* picture;
        CGSize screen;
        std::string title, message;
        std::string end;  // what the message must end with (none: its last line)
    };
    const std::vector<Case> cases{
        {"alert-cut-list-phone-landscape", {568, 320}, "Nicht \u00fcbernommen", notTaken(18), {}},
        {"alert-cut-list-phone-upright", {320, 568}, "Nicht \u00fcbernommen", notTaken(40), {}},
        {"alert-cut-list-tablet-upright", {768, 1024}, "Nicht \u00fcbernommen", notTaken(70), {}},
        {"alert-cut-list-tablet-landscape", {1024, 768}, "Nicht \u00fcbernommen", notTaken(70), {}},
        {"alert-cut-list-question", {568, 320}, "Nicht \u00fcbernommen", notTaken(18, question), question},
        // Two long paragraphs, the first ending where the cut begins: no whole line can go, and neither runs into
        // the other.
        {"alert-cut-two-paragraphs", {568, 320}, "Hinweis", paragraph + " Bitte haben Sie Geduld.\n" + paragraph + " " + paragraph, "Warenkorb legen."},
        // A title that leaves the message one line.
        {"alert-cut-one-line", {568, 320}, "Liste \u201e" + name + "\u201c",
         "Die Liste gibt es nicht mehr oder sie kann nicht mehr ge\u00e4ndert werden. Bitte w\u00e4hlen Sie eine andere Liste.",
         "Sie eine andere Liste."},
    };
    const std::string ellipsis = "\u2026";
    const std::regex leftOut("\u2026 ([0-9]+) more lines?");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.picture);
        UIAlertBase::dismissAllSilently();
        auto alert = std::make_shared<UIAlertView>(c.title, c.message, nullptr, "OK");
        const std::string read = shownMessage(*alert, c.screen, c.picture);
        ASSERT_NE(read, c.message) << "the message is not cut";
        const std::vector<std::string> hard = linesOf(c.message);
        EXPECT_TRUE(read.ends_with(c.end.empty() ? hard.back() : c.end)) << read;
        size_t whole = 0, toldLeftOut = 0, markers = 0, nextWhole = 0;
        bool cut = false;
        for (const std::string& line : linesOf(read)) {
            std::smatch told;
            if (std::regex_match(line, told, leftOut)) {
                toldLeftOut += std::stoul(told[1]), ++markers;
                continue;
            }
            if (auto at = std::find(hard.begin() + long(nextWhole), hard.end(), line); at != hard.end()) {
                ++whole, nextWhole = size_t(at - hard.begin()) + 1;
                continue;
            }
            cut = true;
            std::string piece = line;
            const bool cutAtStart = piece.starts_with(ellipsis);
            if (cutAtStart) piece.erase(0, ellipsis.size());
            if (piece.ends_with(ellipsis)) piece.erase(piece.size() - ellipsis.size());
            if (cutAtStart) {
                EXPECT_NE(c.message.find(" " + piece), std::string::npos) << "cut in a word: " << line;
            }
            EXPECT_TRUE(std::any_of(hard.begin(), hard.end(), [&](const std::string& h) { return h.find(piece) != std::string::npos; }))
                << "a line shown is no piece of one line of the message: \"" << line << "\"\n" << read;
        }
        EXPECT_LE(markers, 1u) << read;
        if (markers) {
            EXPECT_EQ(whole + toldLeftOut, hard.size()) << read;
        } else {
            EXPECT_TRUE(cut && read.find(ellipsis) != std::string::npos) << "cut without a word:\n" << read;
        }
    }
}

// The line that stands for the articles left out speaks the shop's language (the tables' words, none shown in
// English) and gives their number.
TEST_F(DarkAlertTest, TheLinesLeftOutAreCountedInTheShopsLanguage) {
    uitest::usePangoText();
    const std::string message = notTaken(18);
    const std::vector<std::string> hard = linesOf(message);
    const struct {
        const char* language;
        const char* told;
    } cases[]{{"de", "\u2026 ([0-9]+) weitere Zeilen"}, {"en", "\u2026 ([0-9]+) more lines"}, {"fr", "\u2026 ([0-9]+) lignes de plus"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        UIAlertBase::dismissAllSilently();
        auto table = StringsFile::readFile(std::string(SHOPCLIENT_SOURCE_DIR) + "/data/demo/" + c.language +
                                           ".lproj/Localizable.strings");
        ASSERT_TRUE(table);
        setUIWordSource([&table](std::string_view key) -> std::optional<std::string> {
            auto word = table->find(key);
            return word == table->end() ? std::nullopt : std::optional<std::string>(word->second);
        });
        clearUntranslatedUIWords();
        auto alert = std::make_shared<UIAlertView>("Nicht \u00fcbernommen", message, nullptr, "OK");
        const std::string read = shownMessage(*alert, {568, 320}, std::string("alert-cut-list-") + c.language);
        const std::vector<std::string> shown = linesOf(read);
        const auto whole = std::count_if(shown.begin(), shown.end(), [&](const std::string& line) {
            return std::find(hard.begin(), hard.end(), line) != hard.end();
        });
        std::smatch told;
        const std::regex pattern(c.told);
        ASSERT_TRUE(std::any_of(shown.begin(), shown.end(), [&](const std::string& line) { return std::regex_match(line, told, pattern); }))
            << read;
        EXPECT_EQ(size_t(whole) + std::stoul(told[1]), hard.size());
        EXPECT_EQ(untranslatedUIWords(), std::vector<std::string>{});
    }
}

}  // namespace

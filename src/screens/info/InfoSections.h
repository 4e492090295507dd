#pragma once
#include <map>
#include <memory>
#include <optional>
#include <string>
#include "platform/ui/UIImage.h"
#include "screens/info/StaticTableRows.h"
#include "screens/info/StaticTableViewSection.h"

// The sections of the information menu and of the about, contact and imprint pages, built from the info scope of
// the shop configuration at the moment they are made. A phone, e-mail or web row whose value is not configured
// is left out (never a row that dials or mails a placeholder). Main thread only.
namespace infosections {

// "<address>\n<city>" of the contact and of the imprint (only the configured lines).
std::string contactAddressText();
std::string impressumAddressText();
// The maker's contact list ("quorvane.plist" of the current language), read on first use and kept; while it
// cannot be read, every use tries again.
std::map<std::string, std::string> makerContactInfo();
// The web map search address of the imprint address ("/maps?q=" on the configured map host).
std::string impressumMapSearchURL();
// The web map service's base ("http://" and its host: the shop string "mapServiceHost").
std::string mapServiceBase();
// A page's logo: the PDF named by the info string `pdfKey` at 204 × 67 points, else the image named by `pngKey`.
platform::UIImagePtr logoImage(const char* pdfKey, const char* pngKey);
// An icon named by an info string, scaled to the menu icon size.
platform::UIImagePtr menuIcon(const char* key);
// A name without ".pdf" is an image of the bundle; a PDF is rendered at 35 × 35 points.
platform::UIImagePtr tabIconNamed(const std::string& name);
// A tab's icon name: the shop string `key` when present, else the fallback.
std::string tabIconName(const char* key, const char* fallback);

// Header rows of the fixed pages: an image (none without one, so a page without its logo starts with its first
// value) or a text.
std::shared_ptr<AboutHeaderRow> imageHeader(platform::UIImagePtr image);
std::shared_ptr<AboutHeaderRow> textHeader(std::string text);

std::shared_ptr<StaticTableViewSection> infoMenuSection();
std::shared_ptr<StaticTableViewSection> aboutCompanySection();
std::shared_ptr<StaticTableViewSection> makerCreditsSection();
std::shared_ptr<StaticTableViewSection> contactSection();
std::shared_ptr<StaticTableViewSection> impressumSection();

// The maker's list is read again at the next use (tests, a language switch).
void forgetMakerContactInfo();

}  // namespace infosections

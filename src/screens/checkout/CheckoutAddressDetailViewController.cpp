#include "screens/checkout/CheckoutAddressDetailViewController.h"
#include <algorithm>
#include <cctype>
#include "foundation/ZDRLocalization.h"
#include "model/RAddress.h"
#include "model/UserRecordCoding.h"
#include "platform/CountryNames.h"
#include "platform/ui/UIAlertView.h"
#include "screens/checkout/CheckoutAddressValues.h"
#include "screens/checkout/CheckoutChooserItem.h"
#include "screens/checkout/CheckoutChooserTableViewCell.h"
#include "screens/checkout/CheckoutFormValues.h"
#include "screens/checkout/CheckoutNumberTableViewCell.h"
#include "screens/checkout/CheckoutProcessor.h"
#include "screens/checkout/CheckoutTextTableViewCell.h"
#include "screens/checkout/CustomCheckoutModel.h"
#include "platform/ThreadChecker.h"

using platform::NSIndexPath;
using platform::Value;

namespace {

std::function<std::shared_ptr<platform::ABPeoplePickerNavigationController>()>& peoplePickerMaker() {
    static std::function<std::shared_ptr<platform::ABPeoplePickerNavigationController>()> maker;
    return maker;
}

std::optional<std::string> nonEmptyAddressText(const Value& value) {
    if (!value.isString() || value.string().empty()) return std::nullopt;
    return value.string();
}

bool sameCountryCode(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

// A country code the form may take without a list of the shop's: two letters that name a country ("ch" gives
// "CH"); none for anything else.
std::optional<std::string> knownCountryCode(std::string_view code) {
    if (code.size() != 2 || !std::isalpha(static_cast<unsigned char>(code[0])) ||
        !std::isalpha(static_cast<unsigned char>(code[1])))
        return std::nullopt;
    std::string upper{char(std::toupper(static_cast<unsigned char>(code[0]))), char(std::toupper(static_cast<unsigned char>(code[1])))};
    if (platform::localizedCountryName(upper, "en") == upper) return std::nullopt;  // no country of that code
    return upper;
}

Value chooserItemsValue(const std::vector<std::shared_ptr<CheckoutChooserItem>>& items) {
    Value::Array array;
    for (const auto& item : items) array.push_back(Value(std::static_pointer_cast<platform::Object>(item)));
    return Value(std::move(array));
}

}  // namespace

void CheckoutAddressDetailViewController::setPeoplePickerMaker(
    std::function<std::shared_ptr<platform::ABPeoplePickerNavigationController>()> maker) {
    peoplePickerMaker() = std::move(maker);
}

std::shared_ptr<RAddress> CheckoutAddressDetailViewController::initAdddress() const {
    auto address = std::make_shared<RAddress>();
    // The id is random: one that a listed address already has would make the new address replace it.
    auto listed = model() ? model()->addresses() : std::vector<std::shared_ptr<RAddress>>{};
    auto taken = [&](const RAddress& candidate) {
        return std::any_of(listed.begin(), listed.end(), [&](const auto& other) {
            return other && usercoding::bytesOf(other->id_()) == usercoding::bytesOf(candidate.id_());
        });
    };
    while (taken(*address)) address = std::make_shared<RAddress>();
    return address;
}

void CheckoutAddressDetailViewController::didInitWithModel() {
    setHidesBottomBarWhenPushed(true);
    formValues_ = std::make_shared<CheckoutFormValues>(
        std::initializer_list<const char*>{"gender", "countryCode", "genderItems", "countryItems"});
    auto edited = model() && model()->address() ? model()->address()->copy() : initAdddress();
    addressValues_ = std::make_shared<CheckoutAddressValues>(edited);

    std::string language = ZDRLocalization::sharedLocalization().locale().languageCode();
    if (model()) {
        // A salutation is shown in the language of the string tables ("MR" reads "Herr"); an entry they do not
        // know shows as the shop sent it. An empty entry would be a line that says nothing: it is left out.
        for (const auto& entry : model()->genders())
            if (!entry.empty()) genderItems_.push_back(std::make_shared<CheckoutChooserItem>(ZDRLocalizedString(entry), Value(entry)));
        for (const auto& code : model()->countryCodes())
            countryItems_.push_back(
                std::make_shared<CheckoutChooserItem>(platform::localizedCountryName(code, language), Value(code)));
    }
    if (auto natural = std::dynamic_pointer_cast<RNaturalPerson>(edited->person()); natural && natural->prefix && !natural->prefix->empty()) {
        // The address's own salutation stays shown (and a choice) when the shop's list lacks it, as its country
        // does: the row shows what the address keeps and sends.
        auto isPrefix = [&](const std::shared_ptr<CheckoutChooserItem>& item) { return item->item() == Value(*natural->prefix); };
        if (std::none_of(genderItems_.begin(), genderItems_.end(), isPrefix))
            genderItems_.push_back(std::make_shared<CheckoutChooserItem>(ZDRLocalizedString(*natural->prefix), Value(*natural->prefix)));
        for (const auto& item : genderItems_)
            if (isPrefix(item)) formValues_->setValueForKeyPath(item->item(), "gender");
    }
    if (edited->postalAddress()) {
        // The address's own country is shown (and stays a choice) even when the shop's list lacks it or there
        // is no list: the form shows the country that is kept and sent, never an empty mandatory row.
        const auto& code = edited->postalAddress()->countryCode;
        auto isCode = [&](const std::shared_ptr<CheckoutChooserItem>& item) {
            return item->item().isString() && sameCountryCode(item->item().string(), *code);
        };
        if (code && !code->empty() && std::none_of(countryItems_.begin(), countryItems_.end(), isCode))
            countryItems_.push_back(
                std::make_shared<CheckoutChooserItem>(platform::localizedCountryName(*code, language), Value(*code)));
        std::sort(countryItems_.begin(), countryItems_.end(), CheckoutChooserItem::countryItemOrder(language));
        if (code && !code->empty())
            for (const auto& item : countryItems_)
                if (isCode(item)) formValues_->setValueForKeyPath(item->item(), "countryCode");
        // A shop that delivers to one country leaves nothing to choose: an address without a country takes it,
        // so the mandatory row is filled with the one answer the shop takes instead of waiting for a tap on a
        // row that shows no arrow.
        if (countryItems_.size() == 1 && !countryCode()) formValues_->setValueForKeyPath(countryItems_.front()->item(), "countryCode");
    } else {
        countryItems_.clear();
    }
    publishChoices();
    setupMode();
}

void CheckoutAddressDetailViewController::offerCountry(const std::string& code) {
    auto isCode = [&](const std::shared_ptr<CheckoutChooserItem>& item) {
        return item->item().isString() && sameCountryCode(item->item().string(), code);
    };
    if (std::any_of(countryItems_.begin(), countryItems_.end(), isCode)) return;
    std::string language = ZDRLocalization::sharedLocalization().locale().languageCode();
    countryItems_.push_back(std::make_shared<CheckoutChooserItem>(platform::localizedCountryName(code, language), Value(code)));
    std::sort(countryItems_.begin(), countryItems_.end(), CheckoutChooserItem::countryItemOrder(language));
    publishChoices();
}

void CheckoutAddressDetailViewController::publishChoices() {
    formValues_->setValueForKeyPath(chooserItemsValue(genderItems_), "genderItems");
    formValues_->setValueForKeyPath(chooserItemsValue(countryItems_), "countryItems");
}

const std::shared_ptr<RAddress>& CheckoutAddressDetailViewController::address() const {
    SC_ASSERT_MAIN_THREAD();
    static const std::shared_ptr<RAddress> none;
    return addressValues_ ? addressValues_->address() : none;
}

std::optional<std::string> CheckoutAddressDetailViewController::gender() const {
    SC_ASSERT_MAIN_THREAD();
    return formValues_ ? nonEmptyAddressText(formValues_->valueForKey("gender")) : std::nullopt;
}

std::optional<std::string> CheckoutAddressDetailViewController::countryCode() const {
    SC_ASSERT_MAIN_THREAD();
    return formValues_ ? nonEmptyAddressText(formValues_->valueForKey("countryCode")) : std::nullopt;
}

void CheckoutAddressDetailViewController::setCountryCode(std::optional<std::string> code) {
    SC_ASSERT_MAIN_THREAD();
    if (formValues_) formValues_->setValueForKeyPath(code ? Value(*code) : Value(), "countryCode");
}

void CheckoutAddressDetailViewController::setupMode() {
    setupViewWithTitel(ZDRLocalizedString("address"), kButtonBack, kButtonSave, kButtonTakeFromAddressBook, kButtonNone, 0);
}

CheckoutTableViewCellConfiguration CheckoutAddressDetailViewController::addressRow(const char* labelKey, bool mandatory,
                                                                                   int32_t inputType,
                                                                                   const char* keyPath) const {
    CheckoutTableViewCellConfiguration row;
    row.cellClass = &checkoutCellClass<CheckoutTextTableViewCell>("CheckoutTextTableViewCell");
    row.label = ZDRLocalizedString(labelKey);
    row.mandatory = mandatory;
    row.inputType = inputType;
    row.target = Value(std::static_pointer_cast<platform::Object>(addressValues_));
    row.keyPath = keyPath;
    return row;
}

CheckoutTableViewCellConfiguration CheckoutAddressDetailViewController::chooserRow(const char* labelKey, bool mandatory,
                                                                                   const char* keyPath,
                                                                                   const char* itemsKeyPath) const {
    CheckoutTableViewCellConfiguration row;
    row.cellClass = &checkoutCellClass<CheckoutChooserTableViewCell>("CheckoutChooserTableViewCell");
    row.label = ZDRLocalizedString(labelKey);
    row.mandatory = mandatory;
    row.target = Value(std::static_pointer_cast<platform::Object>(formValues_));
    row.keyPath = keyPath;
    row.itemsTarget = row.target;
    row.itemsKeyPath = itemsKeyPath;
    return row;
}

// The generic rows: a company address has four sections, any other three (its person, address and contact).
//   company  name (mandatory in state 8), name addition, department, VAT number (state 8 only)
//   person   salutation (chooser), name, first name, date of birth (state 8 only)
//   address  street, number, P.O. box, ZIP, town, country (chooser)
//   contact  e-mail, fax, phone
CheckoutDataSourceConfiguration CheckoutAddressDetailViewController::dataSourceConfigurationAtIndexPath(const NSIndexPath& path) {
    CheckoutDataSourceConfiguration form;
    bool company = address() && std::dynamic_pointer_cast<RJuristicPerson>(address()->person()) != nullptr;
    auto processor = checkoutProcessor();
    bool accountForm = processor && processor->state() == kStateAccountForm;
    enum Section { kCompany, kPerson, kAddress, kContact };
    form.numberOfSectionsInTableView = company ? 4 : 3;
    if (path.section < 0 || path.section >= form.numberOfSectionsInTableView) return form;
    auto section = Section(company ? path.section : path.section + 1);
    static const char* const headers[] = {"company", "person", "address", "contact"};
    form.titleForHeaderInSection = ZDRLocalizedString(headers[section]);
    auto& row = form.cellConfiguration;
    switch (section) {
        case kCompany: {
            form.numberOfRowsInSection = accountForm ? 4 : 3;
            if (path.row == 0) row = addressRow("company_name", accountForm, kCheckoutInputSentences, "person.name");
            else if (path.row == 1) row = addressRow("company_name_attribute", false, kCheckoutInputSentences, "person.companyNameAttribute");
            else if (path.row == 2) row = addressRow("company_department", false, kCheckoutInputSentences, "person.department");
            else if (path.row == 3) {
                row = addressRow("vat_number", false, kCheckoutInputNumbers, "person.vatNumber");
                row.cellClass = &checkoutCellClass<CheckoutNumberTableViewCell>("CheckoutNumberTableViewCell");
            }
            break;
        }
        case kPerson: {
            form.numberOfRowsInSection = accountForm ? 4 : 3;
            if (path.row == 0) row = chooserRow("gender", false, "gender", "genderItems");
            else if (path.row == 1) row = addressRow("name", true, kCheckoutInputSentences, "person.name");
            else if (path.row == 2) row = addressRow("prename", true, kCheckoutInputSentences, "person.firstName");
            // The date row of the account form, shown as its text.
            else if (path.row == 3) row = addressRow("date_of_birth", true, kCheckoutInputReadOnly, "person.dateOfBirth");
            break;
        }
        case kAddress: {
            form.numberOfRowsInSection = 6;
            if (path.row == 0) row = addressRow("street", true, kCheckoutInputSentences, "postalAddress.street");
            else if (path.row == 1) row = addressRow("street_number", true, kCheckoutInputNumbers, "postalAddress.streetNumber");
            else if (path.row == 2) row = addressRow("post_office_box", false, kCheckoutInputNumbers, "postalAddress.poBox");
            else if (path.row == 3) row = addressRow("zip", true, kCheckoutInputNumbers, "postalAddress.zip");
            else if (path.row == 4) row = addressRow("town", true, kCheckoutInputSentences, "postalAddress.town");
            else if (path.row == 5) row = chooserRow("country", true, "countryCode", "countryItems");
            break;
        }
        case kContact: {
            form.numberOfRowsInSection = 3;
            if (path.row == 0) row = addressRow("email", true, kCheckoutInputEmail, "person.eMail");
            else if (path.row == 1) row = addressRow("person.fax", false, kCheckoutInputPhone, "person.fax");
            else if (path.row == 2) row = addressRow("phone", true, kCheckoutInputPhone, "person.phone");
            break;
        }
    }
    return form;
}

void CheckoutAddressDetailViewController::saveButtonAction() {
    if (!dataIsOk()) return;
    deselectCell();
    auto edited = address();
    auto processor = checkoutProcessor();
    if (!edited || !processor || !model()) return;
    if (auto keyPath = edited->keyPathOfTextTooLongToStore()) {
        refuseTextTooLongToStore(*keyPath);
        return;
    }
    // The salutation and the country are written only where the form offers a choice of them (and one is
    // made): a form without those lists must not erase what the address holds (a shop address's "CH").
    if (auto natural = std::dynamic_pointer_cast<RNaturalPerson>(edited->person()); natural && !genderItems_.empty() && gender())
        natural->prefix = gender();
    if (edited->postalAddress() && !countryItems_.empty() && countryCode()) edited->postalAddress()->countryCode = countryCode();
    model()->setAddress(edited);
    processor->nextWithTransitionType(CheckoutProcessor::kForward);
}

void CheckoutAddressDetailViewController::refuseTextTooLongToStore(const std::string& keyPath) {
    // The row of that field is marked, as a missing entry's is, and named in the message; its text stays as
    // typed for the user to shorten. A field no row shows (filled from the address book) is named by none.
    std::string label;
    for (long section = 0; section < numberOfSections() && label.empty(); ++section)
        for (long row = 0; row < numberOfRows(section); ++row) {
            auto path = NSIndexPath::indexPathForRow(row, section);
            auto record = cellConfigurationForRowAtIndexPath(path);
            if (record.keyPath != keyPath) continue;
            label = record.label;
            selectRowAtIndexPath(path, true);
            break;
        }
    std::string message = ZDRLocalizedString(label.empty() ? "address_text_too_long" : "address_field_too_long");
    if (auto at = message.find("%@"); at != std::string::npos) message.replace(at, 2, label);
    std::make_shared<platform::UIAlertView>(ZDRLocalizedString("invalid_input"), message, nullptr, ZDRLocalizedString("ok"))
        ->show();
}

// ---- Address book

std::vector<platform::ABPropertyID> CheckoutAddressDetailViewController::desiredAddressBookProperties() const {
    SC_ASSERT_MAIN_THREAD();
    using namespace platform;
    return {kABPersonFirstNameProperty, kABPersonLastNameProperty, kABPersonOrganizationProperty,
            kABPersonDepartmentProperty, kABPersonAddressProperty, kABPersonEmailProperty, kABPersonPhoneProperty};
}

void CheckoutAddressDetailViewController::takeFromAddressBookButtonAction() {
    auto edited = address();
    if (!edited) return;
    keepAddress_ = edited->copy();
    if (auto& person = edited->person()) {
        person->name.clear();
        person->eMail.reset();
        person->phone.reset();
        if (auto company = std::dynamic_pointer_cast<RJuristicPerson>(person)) {
            company->companyNameAttribute.reset();
            company->department.reset();
        }
        if (auto natural = std::dynamic_pointer_cast<RNaturalPerson>(person)) {
            natural->firstName.reset();
            natural->dateOfBirth.reset();
        }
    }
    if (auto& postal = edited->postalAddress()) {
        postal->street.clear();
        postal->zip.clear();
        postal->town.clear();
        postal->countryCode.reset();
    }
    picker_ = ZDRContactPickerController::make(peoplePickerMaker() ? peoplePickerMaker()() : nullptr);
    picker_->setContactPickerDelegate(std::dynamic_pointer_cast<ZDRContactPickerControllerDelegate>(shared_from_this()));
    picker_->setDesiredAddressBookProperties(desiredAddressBookProperties());
    presentModalContactPickerController(*this, picker_, true);
}

void CheckoutAddressDetailViewController::contactPickerDidSelectValue(ZDRContactPickerController&, const Value& value,
                                                                      platform::ABPropertyID property) {
    using namespace platform;
    auto edited = address();
    if (!edited) return;
    auto& person = edited->person();
    auto natural = std::dynamic_pointer_cast<RNaturalPerson>(person);
    auto company = std::dynamic_pointer_cast<RJuristicPerson>(person);
    auto text = nonEmptyAddressText(value);
    switch (property) {
        case kABPersonFirstNameProperty:
            if (natural) natural->firstName = text;
            break;
        case kABPersonLastNameProperty:
            if (person) person->name = text.value_or("");
            break;
        case kABPersonOrganizationProperty:
            if (company) company->companyNameAttribute = text;
            break;
        case kABPersonDepartmentProperty:
            if (company) company->department = text;
            break;
        case kABPersonEmailProperty:
            if (person) person->eMail = text;
            break;
        case kABPersonPhoneProperty:
            if (person) person->phone = text;
            break;
        case kABPersonAddressProperty: {
            if (!edited->postalAddress()) edited->setPostalAddress(std::make_shared<RPostalAddress>());
            auto& postal = *edited->postalAddress();
            if (addressContainsStreet) {
                if (auto street = nonEmptyAddressText(value[kABPersonAddressStreetKey])) {
                    std::replace(street->begin(), street->end(), '\n', ' ');
                    postal.street = *street;
                }
            }
            if (addressContainsZip) postal.zip = nonEmptyAddressText(value[kABPersonAddressZIPKey]).value_or("");
            if (addressContainsTown) postal.town = nonEmptyAddressText(value[kABPersonAddressCityKey]).value_or("");
            if (addressContainsCountry) {
                postal.countryCode.reset();
                auto code = nonEmptyAddressText(value[kAddressCountryCodeKey]);
                if (code && model()) {
                    // The shop's list decides where it gives one; without one (as the shop's checkout sends
                    // none) any country's code is taken, so that "Land" shows the contact's country, which is
                    // then kept and sent as an edited address's country is.
                    if (!model()->countryCodes().empty()) {
                        for (const auto& known : model()->countryCodes())
                            if (sameCountryCode(known, *code)) postal.countryCode = known;
                    } else {
                        postal.countryCode = knownCountryCode(*code);
                    }
                }
                // A card without a country says nothing against the one country the shop delivers to: it
                // takes that one, as a new address does. A card of another country is left for the user.
                if (!code && model() && model()->countryCodes().size() == 1) postal.countryCode = model()->countryCodes().front();
                if (postal.countryCode) offerCountry(*postal.countryCode);
                setCountryCode(postal.countryCode);
            }
            break;
        }
        default: break;
    }
}

void CheckoutAddressDetailViewController::contactPickerDidFinish(ZDRContactPickerController&) {
    if (picker_) dismissModalContactPickerController(*this, picker_, true);
    picker_.reset();
    keepAddress_.reset();
    if (tableView()) tableView()->reloadData();
}

void CheckoutAddressDetailViewController::contactPickerDidCancel(ZDRContactPickerController&) {
    if (keepAddress_) {
        addressValues_->setAddress(keepAddress_);
        // The country chosen on the form is what a save writes: it goes back with the address.
        if (keepAddress_->postalAddress()) setCountryCode(keepAddress_->postalAddress()->countryCode);
    }
    keepAddress_.reset();
    if (picker_) dismissModalContactPickerController(*this, picker_, true);
    picker_.reset();
    if (tableView()) tableView()->reloadData();
}

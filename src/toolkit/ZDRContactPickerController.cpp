/*
 * Runs a walk over the desired address book properties of one picked person. Selecting a person
 * stores it and starts the walk, which takes single values at once and stops when a property has
 * several, showing a card for the user to choose from. The tap on that card stores the value and
 * resumes the walk after the tapped property, until no successor is left and the delegate is told.
 * The position in the walk is not stored anywhere: it is carried by the property passed in.
 */
#include "toolkit/ZDRContactPickerController.h"
#include "platform/ThreadChecker.h"
#include <algorithm>

using namespace platform;

std::shared_ptr<ZDRContactPickerController> ZDRContactPickerController::make(
    std::shared_ptr<ABPeoplePickerNavigationController> picker) {
    // The constructor is private, so make_shared cannot reach it. The delegate is set here, not in
    // the constructor, because a shared pointer to the controller has to exist first.
    std::shared_ptr<ZDRContactPickerController> controller(new ZDRContactPickerController());
    controller->picker_ = std::move(picker);
    if (controller->picker_) controller->picker_->setPeoplePickerDelegate(controller);
    return controller;
}

const std::shared_ptr<ABPeoplePickerNavigationController>& ZDRContactPickerController::peoplePickerNavigationController() {
    SC_ASSERT_MAIN_THREAD();
    if (!picker_) {
        picker_ = std::make_shared<ABPeoplePickerNavigationController>();
        // shared_from_this needs an owning shared pointer, which make provides.
        picker_->setPeoplePickerDelegate(std::static_pointer_cast<ZDRContactPickerController>(shared_from_this()));
    }
    return picker_;
}

void ZDRContactPickerController::presentModalWithParent(UIViewController& parent, bool) {
    SC_ASSERT_MAIN_THREAD();
    // A deliberate reference to itself: the caller may drop its own pointer while the picker is on
    // screen. Without a later dismissal the controller is not released.
    keepAlive_ = std::static_pointer_cast<ZDRContactPickerController>(shared_from_this());
    parent.presentViewController(peoplePickerNavigationController(), true);
}

void ZDRContactPickerController::dismissModalWithParent(UIViewController&, bool) {
    SC_ASSERT_MAIN_THREAD();
    // Reads the member, not the accessor, which would create a picker just to dismiss it.
    if (picker_) picker_->dismissViewController(true);
    keepAlive_.reset();  // may be the last reference: nothing touches members after this
}

void ZDRContactPickerController::peoplePickerNavigationControllerDidCancel(ABPeoplePickerNavigationController&) {
    if (auto d = contactPickerDelegate()) d->contactPickerDidCancel(*this);
}

bool ZDRContactPickerController::peoplePickerShouldContinueAfterSelectingPerson(ABPeoplePickerNavigationController&,
                                                                              const ABRecordRef& person) {
    setSelectedPerson(person);
    // The invalid id stands for "nothing done yet" and starts the walk at the first desired
    // property.
    selectValuesFromPerson(person, kABInvalidPropertyId);
    return false;
}

bool ZDRContactPickerController::personViewControllerShouldPerformDefaultAction(ABPersonViewController&,
                                                                              const ABRecordRef& person,
                                                                              ABPropertyID property,
                                                                              ABMultiValueIdentifier identifier) {
    setValueForPerson(person, property, identifier);
    // Goes on even when setValueForPerson found nothing to store, so the walk still reaches its
    // end.
    selectValuesFromPerson(person, property);
    return false;
}

void ZDRContactPickerController::setDesiredAddressBookProperties(std::vector<ABPropertyID> properties) {
    SC_ASSERT_MAIN_THREAD();
    desired_.clear();
    // The order of first appearance is kept: A, B, A becomes A, B.
    for (ABPropertyID p : properties)
        if (std::find(desired_.begin(), desired_.end(), p) == desired_.end()) desired_.push_back(p);
}

// For the list A, B, C: the invalid id gives A, A gives B, and C or an unlisted property gives the
// invalid id, which ends the walk.
ABPropertyID ZDRContactPickerController::successorForProperty(ABPropertyID property) const {
    SC_ASSERT_MAIN_THREAD();
    if (desired_.empty()) return kABInvalidPropertyId;
    if (property == kABInvalidPropertyId) return desired_.front();
    auto it = std::find(desired_.begin(), desired_.end(), property);
    // The first test must stay in front: it + 1 may not be formed from the end.
    if (it == desired_.end() || it + 1 == desired_.end()) return kABInvalidPropertyId;
    return *(it + 1);
}

void ZDRContactPickerController::setSelectedPerson(const ABRecordRef& person) {
    // The delegate is called before the member changes, so selectedPerson still answers the
    // previous person during the call.
    if (auto d = contactPickerDelegate()) d->contactPickerDidSelectPerson(*this, person);
    person_ = person;
}

// `previous` is the property already dealt with. With A and B desired, two values for A and one
// for B: the card for A is shown and the method returns; after the tap it is called again with A,
// takes B at once and finishes. An empty person ends it without telling the delegate.
void ZDRContactPickerController::selectValuesFromPerson(const ABRecordRef& person, ABPropertyID previous) {
    if (!person) return;
    for (ABPropertyID p = successorForProperty(previous); p != kABInvalidPropertyId; p = successorForProperty(p)) {
        ABPropertyType type = ABPersonGetTypeOfProperty(p);
        if (ABPropertyTypeIsMulti(type)) {
            auto values = person->multiValue(p);
            size_t count = values ? values->count() : 0;
            if (count >= 2) {
                // The user chooses one: the person's card with this property alone.
                auto card = std::make_shared<ABPersonViewController>();
                card->setTitle(ABPersonCopyLocalizedPropertyName(p));
                card->setDisplayedPerson(person);
                card->setDisplayedProperties({p});
                card->setPersonViewDelegate(std::static_pointer_cast<ZDRContactPickerController>(shared_from_this()));
                peoplePickerNavigationController()->pushViewController(card, true);
                // Leaves without the finish message; the tap on the card continues from here.
                return;
            }
            if (count == 1) setValue(values->valueAtIndex(0), p);
        } else {
            Value value = person->value(p);
            if (!value.isNone()) setValue(value, p);
        }
    }
    // Must stay last: the delegate may dismiss the picker in this call, which can release the
    // controller.
    if (auto d = contactPickerDelegate()) d->contactPickerDidFinish(*this);
}

void ZDRContactPickerController::setValueForPerson(const ABRecordRef& person, ABPropertyID property,
                                                   ABMultiValueIdentifier identifier) {
    if (!person) return;
    if (ABPropertyTypeIsMulti(ABPersonGetTypeOfProperty(property))) {
        auto values = person->multiValue(property);
        if (!values) return;
        if (identifier == kABMultiValueInvalidIdentifier) {
            // The value as a whole: every entry's value.
            Value::Array all;
            for (const auto& entry : values->entries()) all.push_back(entry.value);
            setValue(Value(std::move(all)), property);
            return;
        }
        // The identifier is not a position, so it is looked up; one that is not found stores
        // nothing.
        long index = values->indexForIdentifier(identifier);
        if (index < 0) return;
        setValue(values->valueAtIndex(static_cast<size_t>(index)), property);
    } else {
        Value value = person->value(property);
        if (!value.isNone()) setValue(value, property);
    }
}

// The delegate hears of the value before it is stored, so selectedValues lacks it, or holds the
// earlier one, during the call. The member is written afterwards, so the controller must survive
// the callback; dismissal belongs in finish or cancel.
void ZDRContactPickerController::setValue(const Value& value, ABPropertyID property) {
    if (auto d = contactPickerDelegate()) d->contactPickerDidSelectValue(*this, value, property);
    selected_[property] = value;
}

// An empty picker is ignored, here and in the dismissal below.
void presentModalContactPickerController(UIViewController& parent,
                                         const std::shared_ptr<ZDRContactPickerController>& picker, bool animated) {
    if (picker) picker->presentModalWithParent(parent, animated);
}

void dismissModalContactPickerController(UIViewController& parent,
                                         const std::shared_ptr<ZDRContactPickerController>& picker, bool animated) {
    if (picker) picker->dismissModalWithParent(parent, animated);
}

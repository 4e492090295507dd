#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include "platform/Value.h"
#include "platform/ui/UIImage.h"

class CheckoutTableViewCellConfiguration;
class CheckoutTemplateTableViewCell;

// A row's cell class as the form asks it before any cell exists: reuse identifier, height for a record, table
// editing (can edit; style 0 none, 1 delete, 2 insert), what a tap starts (0 select, 1 insert, 2 copy), the check
// of the row's value, and how to make a cell. One constant per cell class (checkoutCellClass<Cell>()).
struct CheckoutCellClass {
    std::string name;
    std::string (*identifier)();
    double (*heightFromCellConfiguration)(const CheckoutTableViewCellConfiguration&);
    bool (*canEdit)();
    int (*editingStyle)();
    int (*cellActionType)();
    bool (*dataIsOkOfCellConfiguration)(const CheckoutTableViewCellConfiguration&);
    std::shared_ptr<CheckoutTemplateTableViewCell> (*make)(const std::string& reuseIdentifier);
};

// How text is typed into an editable text row.
enum CheckoutInputType : int32_t {
    kCheckoutInputReadOnly = 0,
    kCheckoutInputSentences = 1,  // ASCII keyboard, capitals at sentence starts
    kCheckoutInputPlain = 2,      // ASCII keyboard, no capitals
    kCheckoutInputPassword = 3,   // ASCII keyboard, secure entry
    kCheckoutInputNumbers = 4,    // numbers and punctuation
    kCheckoutInputEmail = 5,      // e-mail address keyboard
    kCheckoutInputPhone = 6,      // phone pad
};

// One row of a form, described: which cell class shows it, with what caption, whether it must be filled, how
// text is typed, whether a tap selects it, and where its value lives (`target` and `keyPath`; for an action row
// the key path names the action; for a chooser row `itemsTarget` and `itemsKeyPath` name the list of
// CheckoutChooserItem choices). A fresh record has the template cell, the caption "not set", not mandatory,
// input type 1 and selectable. Made per question and thrown away; main thread only.
class CheckoutTableViewCellConfiguration {
public:
    CheckoutTableViewCellConfiguration();

    const CheckoutCellClass* cellClass;  // never null
    std::string label = "not set";
    bool mandatory = false;
    int32_t inputType = kCheckoutInputSentences;
    bool selectable = true;
    platform::Value target;
    std::string keyPath;
    platform::Value itemsTarget;
    std::string itemsKeyPath;
    platform::UIImagePtr image;
    // The width of the row's content as the form lays it out, set when the form asks for the row's height (a
    // row whose height follows wrapped text measures it there); 0 when not known.
    double contentWidth = 0;
};

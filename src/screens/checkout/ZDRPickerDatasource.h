#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include "model/Position.h"
#include "platform/ui/UIColor.h"
#include "screens/common/ZDRSinglePickerDatasourceObject.h"
#include "toolkit/services/ScreenServices.h"

namespace platform {
class UIView;
}

// The rows of the quantity wheel for one object and one position: how many there are, the quantity each stands
// for, its text and its colour, and the way back from a typed text or a quantity to a row.
//
// Two numberings are kept apart: the data index d counts quantity steps (0 is no quantity), the view row r is
// the wheel's row. In same-position mode they are equal and row 0 is the "delete" row; in add mode row 0 is one
// step (d = r + 1).
//
// Rows: the maximum per order (99 without one; 255 stands for the shop's "maxNumberPerArticle", or no limit
// when the shop sets none), less what the basket holds of the article, plus the own amount in same-position
// mode (edit-list mode deducts nothing), divided by the quantity step. A step of 0 or less counts as 1: an
// article without a step for the user's warehouse still gets a wheel, one unit a row. Colours tell whether the
// stock at the user's preferred warehouse covers a row's quantity.
//
// Made for each use of the picker; main thread only.
class ZDRPickerDatasource {
public:
    // What the row source reads of the application: the services' unless a test gives another.
    struct Environment {
        std::function<uint32_t(const Position&)> basketQuantityForPosition;
        std::function<uint32_t()> preferredWarehouseIndex;
        std::function<bool()> loggedIn;
        static Environment of(const ScreenServices& services);
    };

    // Same-position mode and the counting of steps from the shop's "pickerSaveSamePosition" and
    // "invisibleQtyStep".
    ZDRPickerDatasource(std::shared_ptr<ZDRSinglePickerDatasourceObject> object, PositionPtr position,
                        Environment environment = {});

    const std::shared_ptr<ZDRSinglePickerDatasourceObject>& datasourceObject() const { return object_; }
    const PositionPtr& position() const { return position_; }
    bool saveSamePosition() const { return saveSamePosition_; }
    void setSaveSamePosition(bool same) { saveSamePosition_ = same; }
    bool editListMode() const { return editListMode_; }
    void setEditListMode(bool edit) { editListMode_ = edit; }
    bool invisibleQtyStep() const { return invisibleQtyStep_; }
    void setInvisibleQtyStep(bool invisible) { invisibleQtyStep_ = invisible; }
    int32_t index() const { return index_; }
    void setIndex(int32_t index) { index_ = index; }

    int64_t dataIndex(int64_t row) const { return saveSamePosition_ ? row : row + 1; }
    int64_t viewIndex(int64_t dataIndex) const { return saveSamePosition_ ? dataIndex : dataIndex - 1; }
    int64_t quantityForRow(int64_t row) const { return dataIndex(row) * quantityStep(); }
    int64_t rowForQuantity(int64_t quantity) const;
    int64_t rowForText(const std::string& text) const;
    // Data rows, plus the "delete" row in same-position mode (unless the data rows are 2147483647).
    int64_t numberOfRows() const;
    int64_t numberOfRowsForData() const;
    std::string textForRow(int64_t row) const;
    platform::UIColorPtr colorForRow(int64_t row) const;
    // The name of the row's colour in the shop configuration: "textLabelInStock", "textLabelOutOfStock" or
    // "textLabelLoggedOut".
    std::string colorNameForRow(int64_t row) const;
    // A label 200 by 44 (or the reusable view given) with the row's text and colour.
    std::shared_ptr<platform::UIView> viewForRow(int64_t row, std::shared_ptr<platform::UIView> reusing) const;

    // Passed to the object; the step is at least 1.
    std::string name() const { return object_ ? object_->name() : std::string(); }
    RecordPtr<RStock> stock() const { return object_ ? object_->stock() : nullptr; }
    int32_t quantityStep() const;
    int32_t maxQuantity() const { return object_ ? object_->maxQuantity() : 0; }
    std::optional<int32_t> maximumPerOrder() const { return object_ ? object_->maximumPerOrder() : std::nullopt; }
    int32_t amount() const { return object_ ? object_->amount() : 0; }
    void setAmount(int32_t amount) {
        if (object_) object_->setAmount(amount);
    }
    uint32_t preferredWarehouseIndex() const;

private:
    std::string textForDataIndex(int64_t dataIndex) const;
    std::string colorNameForDataIndex(int64_t dataIndex) const;
    uint32_t basketQuantity() const;

    std::shared_ptr<ZDRSinglePickerDatasourceObject> object_;
    PositionPtr position_;
    Environment environment_;
    bool saveSamePosition_ = false;
    bool editListMode_ = false;
    bool invisibleQtyStep_ = false;
    int32_t index_ = 0;
};

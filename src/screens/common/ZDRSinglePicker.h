#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include "model/Position.h"
#include "screens/common/ZDRSinglePickerDatasourceObject.h"
#include "toolkit/services/ScreenServices.h"

namespace platform {
class UIImageView;
class UIView;
}  // namespace platform
class MutablePositionList;
class ZDRSinglePicker;

// Told when the picker shows (once it is on screen) and once when it is dismissed; forgotten after that.
class ZDRSinglePickerPopupDelegate {
public:
    virtual ~ZDRSinglePickerPopupDelegate() = default;
    virtual void willShowSinglePicker(ZDRSinglePicker& picker) { (void)picker; }
    virtual void singlePickerDismissed() {}
};

// Who calls the picker: the context decides whether a tap adds one quantity step at once or opens the wheel.
enum ZDRPickerContext : int32_t {
    kPickerContextCatalogueCell = 0,
    kPickerContextArticleDetail = 1,
    kPickerContextSearchResults = 2,
    kPickerContextScanner = 3,
    kPickerContextBasket = 4,
    kPickerContextListToBasket = 5,
    kPickerContextListItself = 6,
    kPickerContextFavouritesToBasket = 7,
};

// The quantity picker as every list, the article detail and the scanner call it: the one shared picker
// (singlePicker, the basket and checkout screens' class, installed by them at start-up), set up for one use
// and then asked to add for a context.
//
// The settings of a use (save list, same-position flag, animation view, popup delegate, presenting and near
// view) last for that use only: once the quantity was added or the picker was dismissed they go back to their
// defaults (no list, the shop's "pickerSaveSamePosition", no views), so a caller gets what it sets and never
// what the previous caller left. Main thread only.
class ZDRSinglePicker {
public:
    virtual ~ZDRSinglePicker() = default;

    // The shared picker, made on first use by the installed maker; none without one.
    static std::shared_ptr<ZDRSinglePicker> singlePicker();
    static void setMaker(std::function<std::shared_ptr<ZDRSinglePicker>()> maker);
    // Forgets the shared picker (the next singlePicker makes a new one). Tests and a change of device profile.
    static void resetShared();

    // The calling screen's services: the basket a quantity goes to when no save list is set, what the wheel
    // reads of the user, the fly-to-target handler. They stay from one use to the next (every screen hands
    // the application's).
    virtual void setServices(ScreenServices services) { (void)services; }
    virtual void setSaveList(std::shared_ptr<MutablePositionList> list) = 0;
    virtual void setSaveSamePosition(bool same) = 0;
    virtual bool saveSamePosition() const = 0;
    // The image view that flies to the basket after an add, placed at the window coordinates of the icon.
    virtual void setAnimationView(std::shared_ptr<platform::UIImageView> view) = 0;
    virtual void createDataSourceWithObject(std::shared_ptr<ZDRSinglePickerDatasourceObject> object, PositionPtr position,
                                            bool editListMode) = 0;
    virtual void setPopupDelegate(std::weak_ptr<ZDRSinglePickerPopupDelegate> delegate) = 0;
    virtual void setPresentingView(std::shared_ptr<platform::UIView> view) = 0;
    virtual void setNearView(std::shared_ptr<platform::UIView> view) = 0;
    virtual void addQtyForContext(int32_t context) = 0;
    // The top edge of the picker panel, so callers keep the tapped row visible above it.
    virtual double pickerTop() = 0;
    // Whether the picker is on screen, and closing it without saving (a screen that closes while it shows).
    virtual bool isShown() const { return false; }
    virtual void hidePicker() {}
};

/*
 * Turns the stored context into two setter calls on the picker. For a context outside 0 to 7
 * neither is made, so the picker keeps its earlier rule.
 */
#include "screens/checkout/ZDRSinglePickerRollControllerStrategy.h"
#include "screens/checkout/ZDRSinglePickerRollController.h"

void ZDRSinglePickerRollControllerStrategy::applyAddQtyStrategyToSinglePickerRollController(
    ZDRSinglePickerRollController& picker) const {
    switch (context_) {
        case 0: case 1: case 2: case 3: case 5: case 7:
            picker.setAlwaysAdd(true);
            picker.setAddLimit(-1);
            break;
        case 4: case 6:
            picker.setAlwaysAdd(false);
            picker.setAddLimit(-1);
            break;
        default: break;
    }
}

/*
 * Hands each touch on the row to the delegate, if alive.
 */
#include "screens/catalog/GridCellView.h"

void GridCellView::touchesBegan(const platform::UITouchSet&, const platform::UIEvent*) {
    if (auto delegate = delegate_.lock()) delegate->toggleThumbScrollbar();
}

#pragma once
#include "platform/ui/UIScrollView.h"

// What the zooming scroll views (a page of the image viewer, the tiled image's scroller) share: the zoomed view
// centred where it is smaller than the bounds, and the rotation that keeps the point at the centre and the zoom
// (a view at its minimum zoom takes the new minimum). Free functions over the scroll view and its zoomed view;
// main thread only, like the views.
namespace ZoomingScrollGeometry {

// Places the zoomed view in the middle along each axis where it is smaller than the bounds, at 0 otherwise (moved
// by its centre: the frame of a zoomed view is its scaled box, and setting it would resize the view).
void centreZoomedView(const platform::UIScrollView& scroll, platform::UIView& zoomed);
// The centre of the bounds in the zoomed view's coordinates.
platform::CGPoint centreInZoomedView(const platform::UIScrollView& scroll, const platform::UIView* zoomed);
// The zoom scale, or 0 when it is at the minimum.
double scaleToRestore(const platform::UIScrollView& scroll);
// The content size less the bounds size.
platform::CGPoint maximumRestingOffset(const platform::UIScrollView& scroll);
// Applies the scale (clamped to the limits) and scrolls the point (zoomed view coordinates) to the centre, the
// offset kept between 0 and maximumRestingOffset.
void restoreCentre(platform::UIScrollView& scroll, const platform::UIView* zoomed, platform::CGPoint point, double scale);

}  // namespace ZoomingScrollGeometry

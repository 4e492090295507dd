/*
 * Centres a zoomed view and carries the visible centre and zoom across a change of bounds. The
 * centre and scale are read before the change, and restoreCentre applies them after it.
 */
#include "toolkit/ZoomingScrollGeometry.h"
#include <algorithm>
#include <limits>

using platform::CGPoint;
using platform::CGRect;
using platform::CGSize;

namespace ZoomingScrollGeometry {

void centreZoomedView(const platform::UIScrollView& scroll, platform::UIView& zoomed) {
    CGSize b = scroll.bounds().size;
    CGSize size = zoomed.frame().size;
    // A view 200 wide in bounds of 320 gets x = 60, so its centre lands at 160.
    double x = size.width < b.width ? (b.width - size.width) * 0.5 : 0;
    double y = size.height < b.height ? (b.height - size.height) * 0.5 : 0;
    zoomed.setCenter({x + size.width * 0.5, y + size.height * 0.5});
}

CGPoint centreInZoomedView(const platform::UIScrollView& scroll, const platform::UIView* zoomed) {
    CGRect b = scroll.bounds();
    return scroll.convertPointToView({platform::CGRectGetMidX(b), platform::CGRectGetMidY(b)}, zoomed);
}

double scaleToRestore(const platform::UIScrollView& scroll) {
    double scale = scroll.zoomScale();
    // The tolerance absorbs float rounding. The 0 is a marker that restoreCentre raises to
    // whatever the minimum is by then.
    if (scale <= scroll.minimumZoomScale() + double(std::numeric_limits<float>::epsilon())) scale = 0;
    return scale;
}

CGPoint maximumRestingOffset(const platform::UIScrollView& scroll) {
    CGSize content = scroll.contentSize(), b = scroll.bounds().size;
    return {content.width - b.width, content.height - b.height};
}

void restoreCentre(platform::UIScrollView& scroll, const platform::UIView* zoomed, CGPoint point, double scale) {
    // The scale goes first, because the conversion and the content size below depend on it.
    scroll.setZoomScale(std::min(scroll.maximumZoomScale(), std::max(scroll.minimumZoomScale(), scale)));
    CGPoint inScroll = scroll.convertPointFromView(point, zoomed);
    CGSize b = scroll.bounds().size;
    CGPoint offset{inScroll.x - b.width / 2, inScroll.y - b.height / 2};
    CGPoint max = maximumRestingOffset(scroll);
    // The limit at 0 is applied last: content 200 wide in bounds of 320 gives a maximum of -120,
    // and the offset still ends at 0.
    offset.x = std::max(0.0, std::min(max.x, offset.x));
    offset.y = std::max(0.0, std::min(max.y, offset.y));
    scroll.setContentOffset(offset);
}

}  // namespace ZoomingScrollGeometry

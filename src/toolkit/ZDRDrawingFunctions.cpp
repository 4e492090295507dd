/*
 * Works out content frames, adds a rounded path to a context, turns orientations into rotations
 * and formats string lists. The functions share no state and don't call each other. The two that
 * switch over an enumeration log a value they don't know and fall back to a neutral answer, the
 * frame itself or the identity, so a caller gets a usable result either way.
 */
#include "toolkit/ZDRDrawingFunctions.h"
#include <algorithm>
#include <cmath>
#include "platform/Log.h"
#include "platform/ui/CGContext.h"

using platform::CGAffineTransform;
using platform::CGAffineTransformIdentity;
using platform::CGAffineTransformMakeRotation;
using platform::CGContext;
using platform::CGRect;
using platform::CGRectGetHeight;
using platform::CGRectGetMaxX;
using platform::CGRectGetMaxY;
using platform::CGRectGetMinX;
using platform::CGRectGetMinY;
using platform::CGRectGetWidth;
using platform::CGRectMake;
using platform::UIInterfaceOrientation;
using platform::UIViewContentMode;

CGRect CGRectAdjustFrameForContentMode(const CGRect& frame, const CGRect& bounds, UIViewContentMode mode) {
    const double w = frame.size.width, h = frame.size.height;
    const double X = bounds.origin.x, Y = bounds.origin.y, W = bounds.size.width, H = bounds.size.height;
    // Content larger than the bounds gets a negative offset and overhangs equally on both sides:
    // 140 wide in 100 gives X - 20.
    const double centredX = X + (W - w) * 0.5, centredY = Y + (H - h) * 0.5;
    switch (mode) {
    case UIViewContentMode::ScaleToFill:
        return bounds;
    case UIViewContentMode::ScaleAspectFit:
    case UIViewContentMode::ScaleAspectFill: {
        // The frame gives only its proportions here. For 200 by 100 content in 100 by 100 bounds
        // the ratio is 2: fit matches the width and gives 100 by 50 at Y + 25, fill matches the
        // height and gives 200 by 100 at X - 50.
        double ratio = w / h;
        bool tallerThanBounds = ratio < W / H;
        // Fit matches the bounds' height when the content is relatively taller; fill when it is wider.
        bool matchHeight = mode == UIViewContentMode::ScaleAspectFit ? tallerThanBounds : ratio > W / H;
        if (matchHeight) {
            double width = H * ratio;
            return CGRectMake(X + (W - width) * 0.5, Y, width, H);
        }
        double height = W / ratio;
        return CGRectMake(X, Y + (H - height) * 0.5, W, height);
    }
    case UIViewContentMode::Redraw:
        return frame;
    case UIViewContentMode::Center:
        return CGRectMake(centredX, centredY, w, h);
    case UIViewContentMode::Top:
        return CGRectMake(centredX, Y, w, h);
    case UIViewContentMode::Bottom:
        return CGRectMake(centredX, Y + H - h, w, h);
    case UIViewContentMode::Left:
        return CGRectMake(X, centredY, w, h);
    case UIViewContentMode::Right:
        return CGRectMake(X + W - w, centredY, w, h);
    case UIViewContentMode::TopLeft:
        return CGRectMake(X, Y, w, h);
    case UIViewContentMode::TopRight:
        return CGRectMake(X + W - w, Y, w, h);
    case UIViewContentMode::BottomLeft:
        return CGRectMake(X, Y + H - h, w, h);
    case UIViewContentMode::BottomRight:
        return CGRectMake(X + W - w, Y + H - h, w, h);
    }
    // Reached only by a value that is none of the enumerators, since each case above returns.
    SC_LOG_ERR("Unknown UIViewContentMode : " + std::to_string(static_cast<int>(mode)) + ".");
    return frame;
}

void CGContextAddRoundedRectPath(CGContext& context, const CGRect& rect, double radius) {
    double minX = CGRectGetMinX(rect), maxX = CGRectGetMaxX(rect);
    double minY = CGRectGetMinY(rect), maxY = CGRectGetMaxY(rect);
    // Beyond half a side the arc centres would cross over. A 100 by 20 rectangle with radius 15
    // gets 10, so its short ends become half circles.
    double r = std::min({radius, CGRectGetWidth(rect) / 2, CGRectGetHeight(rect) / 2});
    context.moveToPoint(minX + r, minY);
    // The arcs run top right, bottom right, bottom left, top left, and the last ends at the
    // starting point. The straight sides come from addArc joining the current point to the start
    // of the next arc, as in Core Graphics, so the order matters.
    context.addArc(maxX - r, minY + r, r, 3 * M_PI / 2, 0, false);
    context.addArc(maxX - r, maxY - r, r, 0, M_PI / 2, false);
    context.addArc(minX + r, maxY - r, r, M_PI / 2, M_PI, false);
    context.addArc(minX + r, minY + r, r, M_PI, 3 * M_PI / 2, false);
}

CGAffineTransform CGAffineTransformRotationForOrientation(UIInterfaceOrientation orientation) {
    switch (orientation) {
    case UIInterfaceOrientation::Portrait:
        return CGAffineTransformMakeRotation(0);
    case UIInterfaceOrientation::PortraitUpsideDown:
        return CGAffineTransformMakeRotation(M_PI);
    case UIInterfaceOrientation::LandscapeRight:
        return CGAffineTransformMakeRotation(M_PI / 2);
    case UIInterfaceOrientation::LandscapeLeft:
        return CGAffineTransformMakeRotation(3 * M_PI / 2);
    default:
        break;
    }
    SC_LOG_ERR("Unknown interface orientation: " + std::to_string(static_cast<int>(orientation)));
    return CGAffineTransformIdentity;
}

namespace ZDRAdditions {

std::string singleLineDescription(const std::vector<std::string>& descriptions) {
    std::string out = "[";
    for (size_t i = 0; i < descriptions.size(); ++i) {
        // The separator goes before each element but the first, so none trails.
        if (i) out += ", ";
        out += "'" + descriptions[i] + "'";
    }
    return out + "]";
}

}  // namespace ZDRAdditions

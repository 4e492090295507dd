#pragma once
#include <string>
#include <vector>
#include "platform/ui/Geometry.h"
#include "platform/ui/UIScreen.h"

namespace platform {
class CGContext;
}

// Drawing functions of the toolkit: where content goes inside bounds by a content mode, a rounded-rectangle
// path, the rotation of an interface orientation. Stateless; any thread (the path goes into the caller's
// context).

// The frame that content of the frame's size takes inside the bounds under the mode. Redraw answers the frame
// unchanged; a mode outside the platform's 0 to 12 is a programming error (reported as "Unknown
// UIViewContentMode : <n>.") and answers the frame unchanged too.
platform::CGRect CGRectAdjustFrameForContentMode(const platform::CGRect& frame, const platform::CGRect& bounds,
                                                 platform::UIViewContentMode mode);

// Adds an open path of four quarter arcs (radius limited to half the width and half the height) around the
// rectangle; the caller closes, fills or strokes it.
void CGContextAddRoundedRectPath(platform::CGContext& context, const platform::CGRect& rect, double radius);

// The rotation of the interface in the orientation: 0, π, π/2, 3π/2 for portrait, upside down, landscape
// right and left. Another value is a programming error (reported) and answers the identity.
platform::CGAffineTransform CGAffineTransformRotationForOrientation(platform::UIInterfaceOrientation orientation);

// Array additions (NSArray(ZDRAdditions)).
namespace ZDRAdditions {

// The first element, or none for an empty array.
template <class T>
const T* firstObject(const std::vector<T>& array) {
    return array.empty() ? nullptr : &array.front();
}

// "['a', 'b']": each element's description in single quotes, separated by ", "; "[]" for none.
std::string singleLineDescription(const std::vector<std::string>& descriptions);

}  // namespace ZDRAdditions

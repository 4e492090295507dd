#pragma once
#include <functional>
#include "model/Receivers.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIImageDecodeQueue.h"

class RImage;

// The picture of an image record through the picture workers (UIImageDecodeQueue::decode of the record's bytes
// where they lie, so they are copied only for a real decode): known at once (no ticket), or a ticket whose
// `done` comes on the main thread. A missing record or one without bytes is known at once to have no picture.
// Main thread.
platform::UIImageDecodeQueue::Answer decodeRecordPicture(const RecordPtr<RImage>& record, double scale,
                                                         platform::CGSize maxPixels,
                                                         platform::UIImageDecodeQueue::Done done);

// The picture of one image record as a view shows it: decoded at the size it is shown (never the screen's size
// for a 50-point icon) and on the picture workers, never on the main thread while a list is drawn. A cell keeps
// one slot and asks it for its record's picture each time it draws; the slot asks for a decode once per record
// and size, and forgets the wait when the cell shows another record (a cell that scrolled away and was reused),
// so pictures no one looks at any more are not decoded. Main thread only.
class AsyncImageSlot {
public:
    // The record's picture at most `points` large at the main screen's scale: at once when it is ready; none
    // while it is being decoded (then `ready` runs once it is, unless the slot has moved on to another record
    // or is gone), and none for no record or one that holds no picture the platform reads.
    platform::UIImagePtr picture(const RecordPtr<RImage>& record, platform::CGSize points, std::function<void()> ready);
    // The picture the slot holds now (the one the view shows), without asking for anything; none while it is
    // being decoded.
    const platform::UIImagePtr& shown() const { return picture_; }
    // Forgets the record, its picture and any wait.
    void clear();

private:
    RecordPtr<RImage> record_;
    platform::CGSize pixels_;
    platform::UIImagePtr picture_;
    platform::UIImageDecodeQueue::TicketPtr ticket_;
};

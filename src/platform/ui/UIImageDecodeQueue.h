#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <utility>
#include <vector>
#include "platform/ui/Geometry.h"
#include "platform/ui/UIImage.h"

namespace platform {

// Decodes pictures on worker threads of their own, so that a large picture (a 4096 × 4096 PNG takes about half a
// second) never holds up the main loop while a list scrolls. Pictures go through UIImage's decoded-picture cache
// (its byte budget, its remembered failures); a picture asked for again while it is being decoded is decoded
// once, and every caller waiting for it hears of it. The most recent request is decoded first: it is the
// picture on screen now.
//
// A caller keeps the ticket it is given while it waits. Dropping the ticket (a cell that scrolled away or shows
// another record now) drops the wait, and the decode itself when no one else waits for that picture and it has
// not begun. Called and answered on the main thread.
class UIImageDecodeQueue {
public:
    class Ticket;
    using TicketPtr = std::shared_ptr<Ticket>;
    using Done = std::function<void(const UIImagePtr&)>;

    struct Answer {
        // Known at once (decoded before, or failed before: then empty and `known` set); no ticket then.
        UIImagePtr image;
        bool known = false;
        // Otherwise the wait: `done` runs on the main thread with the picture (empty: it cannot be decoded)
        // while the ticket is alive.
        TicketPtr ticket;
    };

    // The bytes decoded at most maxPixels large (see UIImage::imageWithData) at the scale.
    static Answer decode(std::vector<uint8_t> bytes, double scale, CGSize maxPixels, Done done);
    // The same for bytes the caller keeps (a record's): the cache is asked first, and the bytes are copied only
    // for a decode that is queued, never for a picture known or already on its way.
    static Answer decode(std::span<const uint8_t> bytes, double scale, CGSize maxPixels, Done done);
    // The same with the bytes' fingerprint, made once by whoever keeps the bytes unchanged (an image record):
    // asking for a picture known or on its way then reads none of the bytes.
    static Answer decode(std::span<const uint8_t> bytes, const UIImage::Fingerprint& fingerprint, double scale,
                         CGSize maxPixels, Done done);
    // Pictures asked for and not yet delivered or dropped (for a driver that waits until the screen is complete).
    static size_t pending();
    // Decodes that were run (not answered from the cache or dropped), since the process began (tests).
    static uint64_t decodesRun();

    class Ticket {
    public:
        explicit Ticket(Done done) : done_(std::move(done)) {}
        Ticket(const Ticket&) = delete;
        Ticket& operator=(const Ticket&) = delete;
        // The call, once (the queue takes it to answer). Main thread.
        Done take() { return std::exchange(done_, nullptr); }

    private:
        Done done_;
    };
};

}  // namespace platform

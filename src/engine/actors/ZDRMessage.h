#pragma once
#include <cstdint>
#include <memory>
#include <typeinfo>

class ZDRCommand;

// What actors pass through their queues: a type (the storage command codes) and an id.
//
// Ids come from one process-wide counter: the first message made with a type alone has id 1, and every
// further one the next number. Ids are always 1 or more (0 and negative numbers mean "no message" where a
// message id is stored, as in a command's master command id): after 2^31 - 1 the counter starts again at 1.
class ZDRMessage {
public:
    // initWithType: takes the next id.
    explicit ZDRMessage(uint32_t type) : type_(type), id_(nextId()) {}
    // initWithType:id: sets both as given and leaves the counter alone.
    ZDRMessage(uint32_t type, int32_t id) : type_(type), id_(id) {}
    virtual ~ZDRMessage() = default;
    // This message as a command, or none: what the hand-over path asks of every message, answered by a virtual
    // call instead of a dynamic_cast (whose search of the class tree reads type records and names that a load
    // after an idle pause finds out of the caches).
    virtual ZDRCommand* asCommand() noexcept { return nullptr; }
    ZDRMessage(const ZDRMessage&) = delete;
    ZDRMessage& operator=(const ZDRMessage&) = delete;

    uint32_t type() const { return type_; }
    int32_t id() const { return id_; }

    // The next id of the process-wide counter.
    static int32_t nextId();
    // The id that the n-th message (n >= 1) of the process gets: 1, 2, ..., 2^31 - 1, 1, 2, ...
    static constexpr int32_t idForCount(uint64_t n) { return int32_t((n - 1) % uint64_t(INT32_MAX)) + 1; }

private:
    const uint32_t type_;
    const int32_t id_;
};

// The object behind `object` as a T: when it is exactly of class T (one comparison of its type record with
// T's), without dynamic_cast's search of the class tree; otherwise what dynamic_cast answers, so a class
// whose type record is not unique in the program only loses the shortcut. For casts down a line of
// non-virtual bases (where static_cast is valid), on paths where T is the class that usually comes.
template <class T, class U>
T* exactOrDynamicCast(U* object) noexcept {
    if (!object) return nullptr;
    if (&typeid(*object) == &typeid(T)) return static_cast<T*>(object);
    return dynamic_cast<T*>(object);
}

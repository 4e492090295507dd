#pragma once
#include <cassert>
#include <utility>
#include <variant>
#include "platform/Error.h"

namespace platform {

// What a call across the boundaries between the engine, the model and the loaders answers when it can fail: a
// value, or the error that says why there is none (never both, never neither; the error is never null). One
// type for every such boundary, so a caller reads each failure the same way and no failure hides in an
// out-parameter, a bare code or a log line. Inside a layer other forms may stay; at the boundary they become an
// Error. Result<void> is "done, or why not".
//
//     platform::Result<Order> r = store.order(id);
//     if (!r) return show(r.error());
//     use(r.value());
template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    Result(ErrorPtr error) : state_(std::in_place_index<1>, error ? std::move(error) : unknown()) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    // The value; only when ok().
    const T& value() const& { assert(ok()); return std::get<0>(state_); }
    T& value() & { assert(ok()); return std::get<0>(state_); }
    T&& value() && { assert(ok()); return std::get<0>(std::move(state_)); }
    // The error; only when not ok().
    const ErrorPtr& error() const { assert(!ok()); return std::get<1>(state_); }

private:
    static ErrorPtr unknown() { return makeError("Result", -1, "failed without saying why"); }
    std::variant<T, ErrorPtr> state_;
};

template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(ErrorPtr error) : error_(error ? std::move(error) : makeError("Result", -1, "failed without saying why")) {}

    bool ok() const { return !error_; }
    explicit operator bool() const { return ok(); }
    const ErrorPtr& error() const { assert(!ok()); return error_; }

private:
    ErrorPtr error_;
};

}  // namespace platform

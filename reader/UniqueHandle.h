#pragma once

// Owns one handle of a C interface, such as an open device, and closes it when it is replaced or
// let go: no handle is closed by hand, and none is left behind when another takes its place.

#include <utility>

namespace reader {

// Traits gives the handle's closed value, invalid(), and how to close one, close(handle).
template <typename Handle, typename Traits> class UniqueHandle {
public:
    UniqueHandle() = default;
    explicit UniqueHandle(Handle handle)
        : handle_(handle) {}
    ~UniqueHandle() { reset(); }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;

    // Closes the handle held, if any, and holds handle instead. The handle is forgotten before it
    // is closed, so that it never reads as open while it closes.
    void reset(Handle handle = Traits::invalid()) {
        const Handle old = std::exchange(handle_, handle);
        if (old != Traits::invalid()) {
            Traits::close(old);
        }
    }

    Handle get() const { return handle_; }
    // The handle itself, for a read-only name that follows it.
    const Handle& ref() const { return handle_; }
    bool valid() const { return handle_ != Traits::invalid(); }

private:
    Handle handle_ = Traits::invalid();
};

} // namespace reader

// The owner of an open device's handle, and the calls into a partly bound library.
#include "reader/UniqueHandle.h"
#include "reader/BoundCall.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

std::vector<int> closed;

// Handles are ints; -1 is closed.
struct IntTraits {
    static int invalid() { return -1; }
    static void close(int handle) { closed.push_back(handle); }
};

using Handle = reader::UniqueHandle<int, IntTraits>;

TEST(UniqueHandle, ClosesWhatItHeldWhenReplacedOrLetGo) {
    closed.clear();
    {
        Handle handle;
        EXPECT_FALSE(handle.valid());
        handle.reset(3);
        handle.reset(4); // 3 is closed as 4 takes its place
        EXPECT_EQ(closed, std::vector<int>{3});
        EXPECT_EQ(handle.get(), 4);
        const int& seen = handle.ref();
        handle.reset();
        EXPECT_EQ(seen, -1); // a name that follows it sees it closed
        handle.reset(-1);    // nothing to close
        handle.reset(5);
    } // 5 closes with its owner
    EXPECT_EQ(closed, (std::vector<int>{3, 4, 5}));
}

// What the handle held when its closing began.
const int* watched = nullptr;
struct WatchingTraits {
    static int invalid() { return -1; }
    static void close(int) { closed.push_back(*watched); }
};

TEST(UniqueHandle, ReadsAsClosedWhileItCloses) {
    closed.clear();
    reader::UniqueHandle<int, WatchingTraits> handle(7);
    watched = &handle.ref();
    handle.reset();
    EXPECT_EQ(closed, std::vector<int>{-1});
}

int twice(int value) {
    return 2 * value;
}

int calls = 0;
void count() {
    ++calls;
}

TEST(CallBound, CallsOnlyAnEntryThatIsThere) {
    int (*bound)(int) = &twice;
    int (*missing)(int) = nullptr;
    EXPECT_EQ(reader::callBound(bound, 21), std::optional<int>(42));
    EXPECT_EQ(reader::callBound(missing, 21), std::nullopt);

    void (*present)() = &count;
    void (*absent)() = nullptr;
    calls = 0;
    EXPECT_TRUE(reader::callBound(present));
    EXPECT_FALSE(reader::callBound(absent));
    EXPECT_EQ(calls, 1);
}

} // namespace

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/MainThread.h"

namespace cascade::test {
namespace {

// Runs after every static made later than its registration is destroyed, as a worker thread's last
// answer can.
void postDuringExit() {
    int ran = 0;
    MainThread::post([&ran] { ++ran; });
    const int drained = MainThread::drain();
    _exit(drained == 1 && ran == 1 ? 0 : 3);
}

TEST(MainThreadTest, AnswersPostedWhileTheProcessExitsAreStillTakenIn) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::atexit(postDuringExit);
            MainThread::drain();  // the queue is made after the handler above was registered
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace cascade::test

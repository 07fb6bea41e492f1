// The working buffer of live drawing.
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/reset.h"
#include "render/scene.h"

namespace ormex {
namespace {

// Allocates twice and expects 0 both times, with the pointer unchanged on the second call. The
// test then frees the buffer and clears the global, so nothing dangles.
TEST(LiveDrawing, TheWorkingBufferIsAllocatedOnce) {
    ResetAllGlobals();
    EXPECT_EQ(AllocateAndLoadBuffers(), 0);
    void *first = LiveLineBufferPtr;
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(AllocateAndLoadBuffers(), 0);
    EXPECT_EQ(LiveLineBufferPtr, first);
    std::free(LiveLineBufferPtr);
    LiveLineBufferPtr = nullptr;
}

} // namespace
} // namespace ormex

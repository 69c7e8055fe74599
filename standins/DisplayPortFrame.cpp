/*
 * Keeps one atomic frame pointer, which it neither copies nor frees.
 */
#include "DisplayPortFrame.h"

#include <atomic>

namespace {
std::atomic<SimFrameBitmap*> g_frame{nullptr};
}  // namespace

SimFrameBitmap* SimDisplayFrameGet() { return g_frame.load(); }
void SimDisplayFrameSetForTest(SimFrameBitmap* frame) { g_frame.store(frame); }

// Stand-in for the display port's frame object: the last display frame the
// port stored, which the light change re-reports. Null until the first frame.
#pragma once

struct SimFrameBitmap;

SimFrameBitmap* SimDisplayFrameGet();
// Test hook: the frame object the display port would hold (null for none).
void SimDisplayFrameSetForTest(SimFrameBitmap* frame);

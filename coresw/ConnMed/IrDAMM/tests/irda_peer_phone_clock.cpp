// The peer's hold on the phone's clock where the phone runs without the
// kernel harness (the phone booted through the Java host, which starts the
// kernel itself): the harness's kt::ClockHold, so that the station's
// answers take none of the phone's time however long a busy machine keeps
// the station's thread from running. A program links either this file or
// kernel_harness.cpp, never both.
#include "clock_hold_impl.h"

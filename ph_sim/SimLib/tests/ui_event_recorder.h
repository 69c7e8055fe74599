// The runtime's tests run without a phone: they register the phone's
// services as the phone's entry does, with the three UI event entries in the
// hands of a recorder that keeps the most recent 256 posts and their blocks
// (host memory), so that a test can read what the runtime posted.
#pragma once

#include <cstdint>
#include <vector>

#include "SimTypes.h"

struct UiEventRecord {
    std::uint16_t word;
    SimWord args[3];
};
std::vector<UiEventRecord> UiEventsPosted();
// Forgets the recorded events.
void UiEventsResetForTest();

// The phone's table of services with the recorder's UI event entries.
void PhoneServicesRegisterForTests();

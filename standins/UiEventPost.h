// Stand-in for posting simple events from a host thread to the phone's UI
// task, and for the phone memory blocks that carry their arguments. Posted
// events are recorded (the most recent 256); the stand-in takes over their
// blocks and releases those of events it no longer keeps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "SimTypes.h"

// Phone memory for event arguments (null when none is left).
void* ui_event_block_alloc(std::size_t length);
void ui_event_block_free(void* block);

// Posts event `word` with up to three arguments; 0 when posted.
int ui_event_post_from_host(std::uint16_t word, SimWord a1, SimWord a2, SimWord a3);

struct UiEventRecord {
    std::uint16_t word;
    SimWord args[3];
};
std::vector<UiEventRecord> UiEventsPosted();
// Test hook: forgets the recorded events.
void UiEventsResetForTest();

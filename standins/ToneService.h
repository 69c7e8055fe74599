// Stand-in for the tone service of the audio server: takes every simple event
// block or timer block the audio task hands it and keeps it (answers 1).
#pragma once

#include <vector>

int tone_event_handle(void* block);

// ---- Test view ----
std::vector<const void*> tone_events_seen();
void tone_standin_reset();

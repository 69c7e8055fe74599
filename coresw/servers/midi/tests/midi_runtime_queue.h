// The runtime's queue beside the phone's tasks in a test: the external
// interface task (simulation_os_task) and the command manager's processing
// (the runtime's "sim_main_task"), which the emulator's start-up starts and
// the kernel harness does not. A song's end travels back to MIDI_TASK
// through them (the engine's end callback queues the end-of-song block with
// the command manager, whose processing hands it to MIDI_TASK's loop).
#pragma once

namespace midi_phone {

// Starts both; called from a phone task once the kernel runs.
void RuntimeQueueStart();
// Lets the processing end (it is not waited for: a phone task that waits
// for a host thread lets no interrupt run in, and the processing may be
// waiting for one; the process ends with it running).
void RuntimeQueueStop();

}  // namespace midi_phone

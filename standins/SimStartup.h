// Stand-in for the simulation start-up: the step that starts the task
// starter, marks the main start and wakes it, so that every task registered
// so far gets its thread.
#pragma once

void SimStartupRun();

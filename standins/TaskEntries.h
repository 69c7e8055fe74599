// Stand-in entries of the tasks whose subsystems are not built yet. Each runs
// the framework task loop with a communication manager of its own and an
// empty start table: no framework timers (timer words are dropped), simple
// event blocks freed, other messages dispatched.
#pragma once

// The infrared stack's own task entries.
#include "irda_tasks.h"


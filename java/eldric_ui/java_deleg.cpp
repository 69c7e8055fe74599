/*
 * Joins a class prefix and a name into one debug trace line.
 */
#include "java_deleg.h"

#include "SimTrace.h"

void java_sm_trace(const char* prefix, const char* name) {
    SimDebugPrintf("%s: %s", prefix, name);
}

// The verifier's entry for the bytecode reader, which knows where each
// function's code stood in the unit.
#pragma once

#include "scr_types.h"

// As RZ_ScriptVerifier_VerifyUnit (scr_reader.h). codeStarts[i] is the unit
// position of function i's first code byte: the message gives the position
// of the faulty instruction in the unit. Without it, the position within
// its function's code.
bool RZ_ScriptVerifier_VerifyUnitAt(const RZ_Uint32* codeStarts);

// The character entities of WML decks: amp, apos, gt, lt, nbsp, quot, shy.
#pragma once

#include "rz_hed_domhelper.h"

extern const RZ_HED_EntitySet_t RZ_Wml1x_EntitySet;

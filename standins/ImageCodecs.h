// Stand-in for the image engine's JPEG codec (the JPEG decoder and encoder
// stages and the JPEG header parse): the stages refuse to be created
// (reason 3) and the header parse answers "not recognised" (0, 7). Their
// capabilities are those of the real stages, so that plans and format
// negotiation work.
#pragma once

#include "ime_codecs.h"

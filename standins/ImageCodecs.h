// Stand-in for the image engine's other codecs (PNG, BMP, WBMP and OTA
// bitmap decoders, colour conversion): their stages refuse to
// be created (reason 3) and their header parses answer "not recognised"
// (0, 7). Their capabilities are those of the real stages, so that plans and
// format negotiation work.
#pragma once

#include "ime_codecs.h"

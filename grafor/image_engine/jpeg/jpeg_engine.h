// What the JPEG codec and its stages use of the image engine core: streams,
// stage records, messages, the engine's heap and the header feed.
#pragma once

#include "ime_detect.h"
#include "ime_heap.h"
#include "ime_stage.h"

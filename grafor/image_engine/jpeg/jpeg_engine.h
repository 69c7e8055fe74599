// What the JPEG codec and its stages use of the image engine core: streams,
// stage records, messages and the header feed.
#pragma once

#include "ImageEngine.h"

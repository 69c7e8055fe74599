// The natives of the raw socket connection (socket: streams to the PC's network).
#pragma once

#include "ui_natives.h"

// The natives of com.velto.mid.sound.Sound: tones, ringing tones and alert sounds through the tone server.
#pragma once

#include "ui_natives.h"

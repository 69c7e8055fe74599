// Stand-in for the browser's bookmarks application (object 0x5B of the UI
// task; the real one comes later): it records each 0x4320 it is sent (no
// argument: open the bookmarks; 1: the second bookmark action).
#pragma once

#include <cstdint>
#include <vector>

#include "ooc.h"

constexpr std::uint16_t BOOKMARKS_APP_OBJECT = 0x5B;
constexpr std::uint16_t BOOKMARKS_APP_OPEN = 0x4320;

void bookmarks_app_create(std::uint16_t object);
// The arguments of the 0x4320 events so far.
std::vector<OocWord> bookmarks_app_opened();
void bookmarks_app_reset();

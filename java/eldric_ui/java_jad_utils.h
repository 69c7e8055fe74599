// What the Java applications share of the suite utilities above the
// language texts: the name a suite folder is shown with.
#pragma once

#include <cstdint>

#include "jam_jadjar.h"

// The text shown for a suite without a name of its own.
constexpr std::uint16_t JAVA_SUITE_NO_NAME_TEXT_ID = 760;

// The name of the first archive directly in `folder` without a last ".jar"
// (any case), or a copy of text 760 when there is none or it is empty: a new
// block the caller frees (null only without memory).
std::uint16_t* jam_suite_default_name(std::uint32_t folder);

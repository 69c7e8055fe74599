// The UI text ids of the notes that tell the user why a load failed: one
// lookup for the loader's error codes, one for HTTP statuses. The Java
// download delegate and the browser's error texts both use them, so that
// both show the same text for the same failure. Plain tables: callable from
// any task.
#pragma once

#include <cstdint>

// No text: the caller shows its note without one.
constexpr std::uint16_t JAVA_NO_TEXT_ID = 0;
// The text of a loader error code that has no row, and of an HTTP status
// that has none (200 among them).
constexpr std::uint16_t JAVA_LOADER_ERROR_DEFAULT_TEXT_ID = 0x0C07;
constexpr std::uint16_t JAVA_HTTP_STATUS_DEFAULT_TEXT_ID = 0x0C19;

// The text id of a 32-bit loader error code (the browser passes its negative
// loader status with the sign bit cleared); JAVA_NO_TEXT_ID for the codes
// that show no text.
std::uint16_t java_loader_error_text_id(std::uint32_t code);
// The text id of an HTTP status (its low 16 bits are looked up).
std::uint16_t java_http_status_text_id(std::uint32_t status);

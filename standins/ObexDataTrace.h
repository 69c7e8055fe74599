// Stand-in for the OBEX data trace: keeps the last trace per process.
#pragma once
#include <cstdint>
#include <string>
void obex_trace_data(std::uint32_t trace_id, const void* data, std::uint32_t length);
std::uint32_t obex_trace_standin_count();
std::string obex_trace_standin_last();

// The service inbox server.
#include "inbox_server.h"

void INBOXServer_Create(std::uint16_t) {}
void* INBOXServer_Instance() { return nullptr; }
std::uint32_t INBOXServer_IdleTimer() { return 0; }
std::uint32_t INBOXServer_ExecuteTimer() { return 0; }

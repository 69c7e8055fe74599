// The security server (object 0x47 of the UI task, resource 8): keeps the
// security code, the security level, the power-on lock and the known SIMs,
// checks the security code, carries the PIN operations to the SIM server
// and tells its clients which code is to be entered.
#pragma once

#include <cstdint>

#include "sec_msg.h"

constexpr std::uint16_t ZN_OBJ_SECURITY_SERV = 0x47;

// The start-table entry's create function: registers the server under
// `object` with resource 8; null when it could not be registered.
void* security_server_create(std::uint16_t object);

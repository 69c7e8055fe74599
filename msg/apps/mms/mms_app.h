// The MMS application: the MMS submenu of the messages menu, the count of
// unread messages in the inbox, the indicator and soft notifications of
// new messages and notifications, and the MMS dialogs it starts.
#pragma once

#include <cstdint>

// The UI task's start table entry (object 0xDA); one static instance.
void mms_appApplication_create(std::uint16_t object);

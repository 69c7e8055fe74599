#include "PowerOnApp.h"

#include "SimDevice.h"

void power_on_app_run() { DevicePhoneStarted(); }

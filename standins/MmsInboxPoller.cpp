#include "MmsInboxPoller.h"

void SimMmsInboxPoller() {}

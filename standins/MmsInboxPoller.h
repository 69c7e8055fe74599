// Stand-in for the MMS inbox poller: the start-up starts its thread, which
// ends at once.
#pragma once

void SimMmsInboxPoller();

// Stand-in for the MMS inbox poller: the start-up's start of the poller
// thread is counted only.
#pragma once

void SimMmsInboxPoller();
unsigned SimMmsInboxPollerStarts();

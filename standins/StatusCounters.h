// Stand-in for the status counters of the diagnostics window: the browser's
// request and response counts are only counted.
#pragma once

void SimBrowserRequestCount(int n);
void SimBrowserResponseCount(int n);

int StatusCountersBrowserRequests();
int StatusCountersBrowserResponses();
void StatusCountersResetForTest();

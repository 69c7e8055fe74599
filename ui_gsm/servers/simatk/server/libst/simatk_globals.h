// The two globals of the SIM toolkit server that its requests and check
// states send through.
#pragma once

// The toolkit server object (a ConnLayer, object 0x49 of resource 0x5A),
// set when the server is created; the sender of every message the states
// and requests send. Null before.
extern void* global_server;
// The registered toolkit UI provider's proxy (a reference the server keeps),
// or null when no UI is registered; cleared when the server is created.
extern void* global_uiprovider;

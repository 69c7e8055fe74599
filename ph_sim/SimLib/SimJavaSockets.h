// The Java networking natives' sockets on the PC's TCP sockets. Failures
// leave the WinSock error number for SimSocketLastError.
#pragma once

#include <cstddef>
#include <cstdint>

void SimSocketInit();
// A connected socket, or -1 with `exception` set to the Java exception
// class to throw ("java/io/IOException",
// "javax/microedition/io/ConnectionNotFoundException").
int SimSocketOpen(const char* host, int port, const char** exception);
int SimSocketRead(int socket, void* buffer, int size);
int SimSocketWrite(int socket, const void* data, int length);
int SimSocketClose(int socket);
// The calling thread's last socket error as a WinSock number.
int SimSocketLastError();
// The host's first IPv4 address in network byte order, -1 when the name
// does not resolve.
std::int32_t SimHostAddress(const char* host);

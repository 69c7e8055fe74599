// The runtime's operating-system objects: tasks, semaphores, mailboxes,
// hardware ports, interrupt vectors and one-shot timers.
#pragma once

#include "SimTypes.h"

// ---- Tasks ----
SimResult OSTaskCreate(const char* name, SimTaskEntry entry, std::uint16_t priority,
                       std::uint16_t stackSize, std::uint16_t status, SimHandle* handle);
SimResult OSTaskCreateWithParameter(const char* name, SimTaskEntry entry, std::uint16_t priority,
                                    std::uint16_t stackSize, std::uint16_t status, SimWord parameter,
                                    SimHandle* handle);
SimResult OSTaskSleep(std::uint32_t ms);
SimResult OSTaskResume(SimHandle task);
SimResult OSTaskSuspend(SimHandle task);
SimResult OSTaskTerminate(SimHandle task);
SimResult OSTaskQueryStatus(SimHandle task, std::uint16_t* status, std::uint16_t* priority);
SimResult OSTaskQueryOwnStatus(SimHandle* task, std::uint16_t* status, std::uint16_t* priority);
SimResult OSTaskSetPriority(SimHandle task, std::uint16_t priority);
SimResult OSTaskStartNotify();
SimResult OSThreadAdopt(const char* name, std::uint16_t type, SimHandle* handle);

// ---- Semaphores and mutexes ----
SimResult OSSemCreate(const char* name, std::uint16_t type, SimHandle* handle);
SimResult OSSemReserve(SimHandle sem, std::uint32_t ms);
SimResult OSSemRelease(SimHandle sem);
SimResult OSSemSignalExclSync(SimHandle sem, std::uint8_t pendingFlag);
SimResult OSSemWaitExclSync(SimHandle sem, std::uint32_t ms);
SimResult OSSemDelete(SimHandle sem);

// ---- Mailboxes ----
SimResult OSMboxCreate(const char* name, std::uint8_t type, SimHandle* handle);
SimResult OSMboxWrite(SimHandle mbox, SimWord location, std::uint16_t length, std::uint16_t priority);
SimResult InternalMboxWrite(SimHandle mbox, SimWord location, std::uint16_t length,
                            std::uint16_t priority, std::uint8_t code, std::uint16_t sender);
SimResult OSMboxRead(SimHandle mbox, std::uint32_t ms, SimWord* location, std::uint16_t* length,
                     std::uint32_t* timeStamp, std::uint16_t* priority, std::uint16_t* code,
                     std::uint16_t* sender);
SimResult OSMboxReadSelect(SimHandle mbox, std::uint32_t ms, std::uint16_t leastPriority,
                           SimWord* location, std::uint16_t* length, std::uint32_t* timeStamp,
                           std::uint16_t* priority, std::uint16_t* code, std::uint16_t* sender);
SimResult OSMboxPeek(SimHandle mbox, std::uint16_t position, SimWord* location,
                     std::uint16_t* length, std::uint32_t* timeStamp, std::uint16_t* priority,
                     std::uint16_t* code, std::uint16_t* sender);
SimResult OSMboxPurge(SimHandle mbox);
SimResult OSMboxDelete(SimHandle mbox);

// ---- User parameters ----
SimResult OSResourceSetParameter(std::uint16_t type, SimHandle handle, SimWord value);
SimResult OSResourceQueryParameter(std::uint16_t type, SimHandle handle, SimWord* value);

// ---- Test-tool objects (accepted and ignored) ----
SimResult KavoObjectCreate(const char* name, std::uint32_t type, SimHandle* handle);
SimResult KavoObjectCreateSubtype(const char* name, std::uint32_t type, std::uint32_t subtype,
                                  SimHandle* handle);
SimResult KavoObjectAddEvent(SimHandle object, const char* event, std::uint32_t type);
SimResult KavoObjectDelete(SimHandle object);
SimResult KavoObjectFindObject(const char* name, SimHandle* handle);
SimResult KavoObjectQueryData(SimHandle object, void* data, std::uint32_t* length);
SimResult KavoObjectSendActionReport(SimHandle object, const char* event, const void* data,
                                     std::uint32_t length);
// The same with a text, the address of the values, their count, and flags.
SimResult KavoObjectSendActionReport(SimHandle object, const char* event, const char* text, const void* values,
                                     std::uint32_t count, std::uint32_t flags);
SimResult KavoObjectSetData(SimHandle object, const void* data, std::uint32_t length);
SimResult OSKavoReserve();
SimResult OSKavoRelease();

// ---- Task start ----
// Calls `function` with `argument` and passes its result back: the call slot
// through which host threads run phone code.
SimWord SimCallTrampoline(SimCallFunction function, SimWord argument);
// Starts the task-starter thread (once).
void SimTaskStarterStart();
// Sets the main-started flag: from now on every task creation wakes the
// task starter at once.
void SimTaskSetMainStarted();
// Wakes the task starter so it creates the threads of all registered tasks.
void SimTaskStarterSignal();
// Waits until the task starter has created the threads of every task
// registered before the last signal, up to `ms`; false on time-out.
bool SimTaskStarterWaitCreated(std::uint32_t ms);
// Kernel thread id of the task starter; 0 before it runs.
std::uint32_t SimTaskStarterThreadId();
// Kernel thread id of a task's host thread; 0 while it has none.
std::uint32_t SimTaskThreadId(SimHandle task);
// Copies the name of the runtime task whose host thread has `threadId` into
// `buffer` (size bytes); false when no task has that thread.
bool SimTaskNameOfThread(std::uint32_t threadId, char* buffer, std::size_t size);
// Numbers of objects created so far.
unsigned SimTaskCount();
unsigned SimSemaphoreCount();
unsigned SimMailboxCount();
unsigned SimHWCount();

// ---- Hardware ports ----
SimResult HWCreate(const char* name, const char* group, std::uint32_t direction,
                   std::uint32_t width, std::uint32_t length, std::uint32_t bufferSize,
                   std::uint32_t subPortCount, const SimHandle* subPorts, SimHandle* handle);
SimResult HWSetInterruptVector(SimHandle port, std::uint32_t vector, std::uint32_t range,
                               std::uint32_t value1, std::uint32_t value2, std::uint32_t value3,
                               std::uint32_t value4, std::uint32_t triggerType);
// Reads a port; `length` gives the room in bytes (below 1: one byte) and
// returns the bytes read. A port with sub-ports and a length above 1 reads
// one byte per sub-port. An input port of known length gives its last value
// (length x width bits in whole bytes) up to the room; one of unknown length
// takes its oldest message whole (cut to the room), SIM_WOKEN_EMPTY with
// length 0 when none waits. An output port reads one zero byte, but for
// "SIMTestInput", the port of unknown length through which a tool sends the
// SIM card bytes: it keeps the tool's writes as such an input port does.
SimResult HWInput(SimHandle port, std::uint32_t* length, void* buffer);
// Looks without taking: an input port of unknown length gives the size of
// its oldest message and its first byte (SIM_WOKEN_EMPTY when none waits);
// other ports length 1 and their first byte.
SimResult HWCheck(SimHandle port, std::uint32_t* length, void* buffer);
// Writes a port: an input port keeps the bytes (its value, or one more
// message: at most 64, the oldest dropped), then the port's handler or trace
// runs, then the port's vector and the vector of the port that lists it as a
// sub-port are raised.
SimResult HWOutput(SimHandle port, std::uint32_t length, const void* data);
SimResult HWDelete(SimHandle port);
// The handle of the first port created with `name`; 0 when there is none.
SimHandle HWFind(const char* name);
// Hands every write to the ports named `portName`, created before or after,
// to `output` (on the writer's thread, before the port's vector is raised);
// null takes the handler away. Without a handler a write is traced. Set at
// start-up by whoever serves the port; SIM_UNKNOWN_HANDLE for no name.
using SimPortOutput = void (*)(SimHandle port, std::uint32_t length, const void* data);
SimResult HWOutputHandlerSet(const char* portName, SimPortOutput output);
// True when a write to the port now would reach anyone: the port keeps it,
// has a handler, is traced, or raises a vector (its own or that of the port
// that lists it) with a function that is enabled. False for an unknown
// handle.
bool HWOutputObserved(SimHandle port);

// ---- Interrupt vectors ----
SimResult IntVectorCreate(std::uint32_t vector);
// Returns the previously attached function (null for none).
SimIntFunction IntVectorAttach(std::uint32_t vector, SimIntFunction function);
SimResult IntVectorEnable(std::uint32_t vector);
SimResult IntVectorDisable(std::uint32_t vector);
SimResult IntVectorSetClearType(std::uint32_t vector, std::uint32_t clearType);
SimResult IntVectorSetPriority(std::uint32_t vector, std::uint32_t priority);
SimResult IntVectorIRQClear(std::uint32_t vector);

// ---- Runtime timers ----
SimResult OSTimerCreate(const char* name, std::uint8_t type, std::uint32_t countTime,
                        SimHandle target, std::uint8_t targetKind, std::uint8_t startNow,
                        SimHandle* handle);
SimResult OSTimerStart(SimHandle timer, std::uint32_t countTime);
SimResult OSTimerStop(SimHandle timer);
SimResult OSTimerRead(SimHandle timer, std::uint32_t* remaining);

// ---- Time ----
SimResult OSQueryCurrentTime(std::uint32_t* ms);
SimResult OSSetTimerMode(std::uint32_t mode);

#pragma once
// MCT, the in-process message framework every kernel module stands on.
//
// A module registers (MCT_RegisterModule) and gets an id 1-255 with a private queue of
// 128 messages. Any thread may send to a module id; the payload is copied at send time
// into pooled blocks, so the sender's buffer is free again when the send returns. The
// module's own thread takes its messages in order with MCT_PeekMessage (never waits)
// or MCT_ReceiveMessage (waits), and ends when it takes MCT_QUIT.
//
// Calling order of a module: MCT_InitLibrary, MCT_Init, MCT_RegisterModule, optionally
// MCT_SetModuleThread / MCT_SetModuleSignal; its thread takes messages until MCT_QUIT;
// at shutdown the owner sends MCT_QUIT to the module's own id, joins the thread, then
// MCT_UnregisterModule, MCT_Deinit and MCT_ShutdownLibrary. Init and Deinit count
// references: the first MCT_Init builds the framework, the last MCT_Deinit tears it
// down.
//
// Results: 0 success and kMctFail (0xFF) failure, tested in the low byte; module ids
// 1-255 (-1 none); message codes (0 none).
//
// Locks, always taken in this order: the module list, then one module's lock, then the
// payload pool's lock. The dispatch ring's lock is never held with another.
#include <cstddef>
#include <cstdint>
#include <thread>

#include "kernel/base/Semaphore.h"
#include "kernel/mct/MessageCodes.h"

namespace kernel::mct {

struct MCT_ParamBlock;

inline constexpr int kMctFail = 0xFF;
inline constexpr int kMctNotRegistered = 10; // MCT_UnregisterModule of a free id
inline constexpr int kMaxModuleId = 255;
inline constexpr int kQueueSlots = 128;
inline constexpr int kDispatchSlots = 256;
// The receive length is 16 bits, so no receiver could take a longer payload: such a
// send is refused.
inline constexpr uint32_t kMaxPayloadBytes = 65535;

// Module classes given at registration.
enum MCT_ModuleClass : uint16_t {
    MCT_CLASS_AUDIO = 1, // audio capture, audio post, audio play
    MCT_CLASS_CGI = 9, // CGI engine, PTZ over CGI
    MCT_CLASS_VTC = 10, // video transfer channel
    MCT_CLASS_CONTROL = 90, // the control's queues and workers, remote-control client, decoder, joystick PTZ
};

// One message, the unit of every queue.
struct MCT_MessageRecord {
    MCT_ParamBlock* payload = nullptr;
    uint16_t code = 0; // 0: empty slot
    uint16_t key = 0;
    uint16_t source = 0; // 0 when the sender is not a registered module
    uint16_t destination = 0; // 1-255, or 0 for the dispatch thread
    uint8_t flags[2] = { 0, 0 }; // the sender's sixth argument, then its fifth; never returned
};

// Reference-counted start and stop of the platform layer under every kernel module.
// 70006 when there is nothing to stop.
int MCT_InitLibrary();
int MCT_ShutdownLibrary();

// Always 0. Only the first Init builds the framework and only the last Deinit tears it
// down (every module is unregistered then); an extra Deinit is harmless.
int MCT_Init();
int MCT_Deinit();

// The lowest free id 1-255, or -1 when moduleClass is 0, every id is taken or the
// framework is not running. `thread` is recorded but not used by the framework.
int MCT_RegisterModule(uint16_t moduleClass, uint16_t key, std::thread::id thread = {});
// 0 done (queued messages are dropped and their payloads freed, a waiting receiver
// returns 0); kMctNotRegistered for a free id in range; kMctFail for 0 or above 255.
int MCT_UnregisterModule(uint16_t moduleId);
// kMctFail when the thread is none, the id is not registered or a thread is already
// recorded (the first stays).
int MCT_SetModuleThread(uint16_t moduleId, std::thread::id thread);
// An extra semaphore posted with every message put into the module's queue (none
// clears it). It must outlive the registration or be cleared first.
int MCT_SetModuleSignal(uint16_t moduleId, kernel::base::Semaphore* signal);

// Queues a message; kMctFail when the destination is not registered or above 255, its
// queue is full (128 waiting; the receiver is woken all the same), the payload pool has
// no room, the code is 0 or the payload is longer than kMaxPayloadBytes. No payload is
// carried when `payload` is null or `length` is 0. Destination 0 goes to the dispatch
// thread, which only acts on MCT_QUIT and discards everything else.
int MCT_SendMessage(uint16_t source, uint16_t code, uint16_t key, uint16_t destination, uint8_t flag5,
    uint8_t flag6, const void* payload, uint32_t length);

// Takes the next message of the module: returns its code, or 0 when the queue is empty
// or the id is not registered. Never waits.
// - `source` (optional) receives the sender's id.
// - With `buffer` and `length`: `*length` holds the buffer's size on entry and the
//   payload's length on return (0 without payload). When the buffer is too small the
//   message is NOT taken: the result is its code, `*length` is set to the length needed
//   and the message stays first in the queue, so the caller can ask again with a bigger
//   buffer. Callers therefore compare the returned length with their buffer's size.
// - Without buffer or length the message is taken and its payload dropped.
uint16_t MCT_PeekMessage(uint16_t moduleId, uint16_t* source, void* buffer, uint16_t* length);
// Like MCT_PeekMessage, but waits: for ever when timeoutMs is 0, else up to timeoutMs.
// 0 when the time ran out or the module is (or becomes) unregistered.
uint16_t MCT_ReceiveMessage(
    uint16_t moduleId, uint16_t* source, void* buffer, uint16_t* length, uint16_t timeoutMs);

// Diagnostics for tests and benchmarks.
bool MCT_IsRunning();
std::size_t MCT_FreeParamBlocks(int sizeClass); // free payload blocks of a class 0-4
int MCT_QueuedMessages(uint16_t moduleId); // messages waiting in a module's queue

} // namespace kernel::mct

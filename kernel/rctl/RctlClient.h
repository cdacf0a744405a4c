#pragma once
// The process-wide remote-control client: what the rest of the kernel calls.
//
// RCTL_Init starts the client by reference count (the first call builds the link table,
// starts the message framework, the media pools and the transfer channel's client role,
// and the client's main thread; later calls only count). RCTL_Shutdown releases one start;
// the last one disconnects every link (waiting at most 2 s), stops the thread and
// releases what the first start took.
//
// The link operations only record the owner's wish and return at once; the main thread
// drives each link toward it and reports to the link's destination module with the
// notifications of RctlNotify.h (RCTL_Msg_State_Connected, ..._Transferring, ...).
// Every operation answers -1 while the client is not started.
//
// Usual order for a stream: RCTL_Init; RCTL_ConnectHost (or _AudioPost); RCTL_SetDestModuleID;
// one start (RCTL_Live_Start, RCTL_Playback_Start, RCTL_Start_MultiStream, ...); later
// RCTL_Play_Stop and RCTL_DisConnectHost; RCTL_Shutdown.
//
// Single I-frames: send MCTL_GetSingleIFrame_Request_Msg to RCTL_GetModuleID() (records
// in RctlSingleIFrame.h).
//
// Starts and stops of the client itself are serialised by the client, so two threads may
// call RCTL_Init / RCTL_Shutdown at once.
#include "kernel/rctl/RctlConnTable.h"
#include "kernel/rctl/RctlEngine.h"

#include <cstdint>
#include <string_view>

namespace kernel::rctl {

// DOWN = a + c links that receive media, UP links that post audio; N = a + up + c.
// 0 started (or already started), -1 failure (nothing stays started).
int32_t RCTL_Init(uint16_t a, uint16_t up, uint16_t c);
// 0, or -1 when not started.
int32_t RCTL_Shutdown();
// The millisecond clock the next first start gives the link machine (tests run the
// back-off faster with it); empty: the steady clock. Takes effect at the next first start.
void RCTL_Configure(RctlClock clock);

// rctlID (1..N), or -1.
int32_t RCTL_ConnectHost(std::string_view ip, uint16_t port, std::string_view user, std::string_view pwd,
    uint8_t clAck, uint8_t dataAck, uint8_t transferOption);
int32_t RCTL_ConnectHost_AudioPost(std::string_view ip, uint16_t port, std::string_view user,
    std::string_view pwd, uint8_t clAck, uint8_t dataAck);
int32_t RCTL_ConnectHost_Event(std::string_view ip, uint16_t port, std::string_view user,
    std::string_view pwd, uint8_t clAck, uint8_t dataAck, uint16_t destModule);
// 0 or -1.
int32_t RCTL_DisConnectHost(int32_t rctlID);
int32_t RCTL_Live_Start(int32_t rctlID, uint16_t camera, int32_t cacheId);
int32_t RCTL_Playback_Start(int32_t rctlID, uint16_t camera, uint32_t uid, int32_t cacheId);
int32_t RCTL_AudioPost_Start(int32_t rctlID, uint16_t camera, int32_t cacheId, uint32_t audioFormat);
int32_t RCTL_Start_MultiStream(const RCTL_MultiStreamRequest& r);
int32_t RCTL_Start_MultiStream_AudioPost(const RCTL_MultiStreamRequest& r, uint32_t audioFormat);
int32_t RCTL_Play_Stop(int32_t rctlID);
int32_t RCTL_SetDestModuleID(int32_t rctlID, uint16_t destModule, uint32_t userData);
// The link's state (RCTL_STATE_*), 0 for a free record, -1 when not started or out of range.
int32_t RCTL_GetStatus(int32_t rctlID);
// Free records; 0 while not started.
int32_t RCTL_GetFreeConnCount();
// The client's module id on the message framework; 0 while not started.
uint16_t RCTL_GetModuleID();

} // namespace kernel::rctl

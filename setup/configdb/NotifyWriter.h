#pragma once
// The writers of the notification servers (ListenServer, three rows updated in place by
// aID, a missing row made first) and of the event handling (EventHandling, one row).
namespace Module_DB_Access {

// Both write in one transaction; false (tables unchanged, one error record) after a failure.
bool SaveMyListenServer();
bool SaveEventHandling();

} // namespace Module_DB_Access

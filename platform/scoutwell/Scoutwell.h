#pragma once
// The device-search control: finds recorders and decoder units on the local segment with
// SSDP (docs/protocols.md) and keeps the list of the last search. Members keep the
// callers' names (dispatch ids in brackets).
//
// Threads: called on the owner's (user-interface) thread. Search runs on a worker and
// raises ReceiveDevice on the owner's thread; SearchNow blocks the caller until the
// search window has closed (about MX + 1 seconds and the description fetches).
#include "platform/scoutwell/SsdpSearch.h"

#include <QObject>
#include <QString>

#include <memory>
#include <vector>

class QThread;

namespace platform::scoutwell {

class Scoutwell : public QObject {
    Q_OBJECT
public:
    static constexpr int kModeRecorders = 8; // 2 and 8 search recorders
    static constexpr int kModeDecoders = 10;

    explicit Scoutwell(QObject* parent = nullptr);
    ~Scoutwell() override;

    // [1] Devices found by the last search.
    int GetDeviceCount(int reserved = 0) const;
    // [2] [16] [9] [10] [11] One found device by number 0..count-1; empty or 0 out of range.
    QString GetDeviceAddress(int index) const;
    QString GetDeviceName(int index) const;
    QString GetDeviceBrand(int index) const;
    QString GetDeviceModel(int index) const;
    int GetDeviceHttpPort(int index) const;
    int GetDevicePort(int index) const { return GetDeviceHttpPort(index); }
    // [3] Forgets the results; a running search still ends but raises no event.
    void Close();
    // [14] 2 or 8: recorders; 10: decoder units; any other value: every device that answers.
    int SearchMode() const { return mode_; }
    void setSearchMode(int mode) { mode_ = mode; }
    // [22] Caption of the search, kept for the host; nothing is shown.
    QString SearchCaption() const { return caption_; }
    void setSearchCaption(const QString& caption) { caption_ = caption; }
    // [15] Starts a search and returns at once; ReceiveDevice(count) follows. 0, or -1 while
    // another search runs.
    int Search();
    // [20] Empties the list before a search.
    void PrepareSearch();
    // [21] Searches and returns when the search has ended: the number of devices found.
    int SearchNow(int reserved = 0);
    int SearchAndWait(int reserved = 0) { return SearchNow(reserved); }

    // Where M-SEARCH goes (the multicast group on port 1900 unless set) and the MX value;
    // tests point these at simulated devices on loopback.
    void setSearchTargets(std::vector<SearchTarget> targets) { targets_ = std::move(targets); }
    void setMxSeconds(int seconds) { mxSeconds_ = seconds < 1 ? 1 : seconds; }

signals:
    void ReceiveDevice(int deviceCount);

private:
    SearchSettings settings() const;
    std::vector<FoundDevice> keepWanted(std::vector<FoundDevice> found) const;
    const FoundDevice* device(int index) const;

    int mode_ = kModeRecorders;
    QString caption_;
    int mxSeconds_ = 2;
    std::vector<SearchTarget> targets_;
    std::vector<FoundDevice> devices_;
    QThread* running_ = nullptr;
    bool closed_ = false;
};

} // namespace platform::scoutwell

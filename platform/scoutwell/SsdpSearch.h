#pragma once
// One device search, run to its end on the calling thread with blocking sockets:
// M-SEARCH to every target, answers gathered until the window closes, then each
// device's description fetched from the address that answered.
#include <QHostAddress>
#include <QString>

#include <vector>

namespace platform::scoutwell {

struct FoundDevice {
    QString address;
    int httpPort = 0;
    QString name;
    QString brand;
    QString model;
    QString deviceType;
    QString usn;
};

struct SearchTarget {
    QHostAddress address;
    quint16 port = 0;
};

struct SearchSettings {
    std::vector<SearchTarget> targets; // the multicast group on port 1900 unless set
    QByteArray searchTarget; // the ST header
    int mxSeconds = 2; // devices answer within this; the window is one second longer
    int descriptionTimeoutMs = 2000;
};

std::vector<FoundDevice> runSearch(const SearchSettings& settings);

} // namespace platform::scoutwell

#pragma once
// Jobs in progress per send queue (mail, FTP, alert server): the alert sender starts a job
// only while its kind is below its limit, and the shutdown waits until all are back at 0.
#include <array>
#include <cstddef>

namespace common::notify {

enum class SendKind { Mail = 0, Ftp = 1, Alert = 2 };

class SendingCounts {
public:
    void add(SendKind k) { ++counts_[index(k)]; }
    // Never below 0.
    void done(SendKind k)
    {
        if (counts_[index(k)] > 0)
            --counts_[index(k)];
    }
    int operator[](SendKind k) const { return counts_[index(k)]; }
    int total() const { return counts_[0] + counts_[1] + counts_[2]; }

private:
    static constexpr size_t index(SendKind k) { return static_cast<size_t>(k); }
    std::array<int, 3> counts_ {};
};

} // namespace common::notify

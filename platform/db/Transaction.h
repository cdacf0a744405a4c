#pragma once
#include "platform/db/Connection.h"

namespace platform::db {

// BEGIN IMMEDIATE on construction (the write lock is taken up front, so a busy file
// fails here rather than half-way); rolled back on destruction unless committed.
class Transaction {
public:
    explicit Transaction(const Connection& connection)
        : connection_(connection)
    {
        connection_.execute("BEGIN IMMEDIATE");
    }
    ~Transaction()
    {
        if (!done_) {
            try {
                connection_.execute("ROLLBACK");
            } catch (...) {
            }
        }
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void commit()
    {
        connection_.execute("COMMIT");
        done_ = true;
    }

private:
    const Connection& connection_;
    bool done_ = false;
};

} // namespace platform::db

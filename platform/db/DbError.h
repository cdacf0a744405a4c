#pragma once
#include <stdexcept>
#include <string>

namespace platform::db {

// Every failure of the database layer: a sqlite result code and a message that names
// what failed. Messages never carry bound values, so secrets cannot leak through them.
class DbError : public std::runtime_error {
public:
    explicit DbError(const std::string& what, int code = 1)
        : std::runtime_error(what)
        , code_(code)
    {
    }
    int code() const { return code_; }

private:
    int code_;
};

} // namespace platform::db

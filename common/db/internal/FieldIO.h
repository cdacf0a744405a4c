#pragma once
// Reading one recordset field into a record field of the type it has.
#include "platform/db/Value.h"

#include <cstdint>
#include <string>

namespace Module_DB_Access::detail {

inline void assign(int16_t& out, const platform::db::Value& v)
{
    out = v.toInt16();
}
inline void assign(int32_t& out, const platform::db::Value& v)
{
    out = v.toInt32();
}
inline void assign(bool& out, const platform::db::Value& v)
{
    out = v.toBool();
}
// Text columns: a Null reads as the empty text.
inline void assign(std::string& out, const platform::db::Value& v)
{
    out = v.textOrEmpty();
}

inline platform::db::Value toValue(int16_t v)
{
    return platform::db::Value(static_cast<int>(v));
}
inline platform::db::Value toValue(int32_t v)
{
    return platform::db::Value(static_cast<int>(v));
}
inline platform::db::Value toValue(bool v)
{
    return platform::db::Value(v);
}
inline platform::db::Value toValue(const std::string& v)
{
    return platform::db::Value(v);
}

} // namespace Module_DB_Access::detail

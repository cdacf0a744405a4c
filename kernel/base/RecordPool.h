#pragma once
// Pools of fixed-size records. Every record carries a tag text; every operation on a
// record first checks that the pointer is one of the pool's records, that its tag
// matches and that it is in use, and answers kStatusInvalid (70004) otherwise. Records
// are made once, when the pool is built; taking and giving back never allocates.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "kernel/base/Status.h"

namespace kernel::base {

// The first member of every pooled record type (derive from it).
struct PooledRecord {
    static constexpr std::size_t kTagBytes = 32;
    std::array<char, kTagBytes> tag {}; // NUL-terminated
    bool inUse = false;

    void setTag(std::string_view text)
    {
        tag.fill('\0');
        std::memcpy(tag.data(), text.data(), std::min(text.size(), kTagBytes - 1));
    }
    bool hasTag(std::string_view text) const
    {
        return text.size() < kTagBytes && std::string_view(tag.data()) == text;
    }
};

// 0 when `record` is non-null, carries `tag` and is in use; kStatusInvalid otherwise.
// For records that do not come from a RecordPool.
inline Status checkRecord(const PooledRecord* record, std::string_view tag)
{
    return record && record->inUse && record->hasTag(tag) ? kSuccess : kStatusInvalid;
}

template <class T> class RecordPool {
    static_assert(std::is_base_of_v<PooledRecord, T>, "pooled records derive from PooledRecord");

public:
    RecordPool(std::string_view tag, std::size_t count)
        : records_(std::make_unique<T[]>(count))
        , count_(count)
    {
        tagText_.assign(tag.substr(0, PooledRecord::kTagBytes - 1));
        free_.reserve(count);
        for (std::size_t i = count; i-- > 0;) {
            records_[i].setTag(tagText_);
            free_.push_back(static_cast<uint32_t>(i));
        }
    }
    RecordPool(const RecordPool&) = delete;
    RecordPool& operator=(const RecordPool&) = delete;

    // A free record, reset to its default state and marked in use, or nullptr when
    // every record is taken (callers answer kStatusNotFound).
    T* acquire()
    {
        std::lock_guard lock(mutex_);
        if (free_.empty())
            return nullptr;
        T& r = records_[free_.back()];
        free_.pop_back();
        r.inUse = true;
        return &r;
    }

    // Gives a record back; it is reset to its default state at once.
    Status release(T* record)
    {
        std::lock_guard lock(mutex_);
        const Status s = checkLocked(record);
        if (s != kSuccess)
            return s;
        static_cast<T&>(*record) = T {};
        record->setTag(tagText_);
        record->inUse = false;
        free_.push_back(static_cast<uint32_t>(record - records_.get()));
        return kSuccess;
    }

    Status check(const T* record) const
    {
        std::lock_guard lock(mutex_);
        return checkLocked(record);
    }

    // The record's position in the pool (a stable handle), or -1 when it is not ours.
    int32_t indexOf(const T* record) const
    {
        const auto* base = records_.get();
        if (!record || record < base || record >= base + count_)
            return -1;
        return static_cast<int32_t>(record - base);
    }
    T* at(std::size_t index) const { return index < count_ ? &records_[index] : nullptr; }

    std::size_t capacity() const { return count_; }
    std::size_t freeCount() const
    {
        std::lock_guard lock(mutex_);
        return free_.size();
    }
    std::string_view tag() const { return tagText_; }

private:
    Status checkLocked(const T* record) const
    {
        if (indexOf(record) < 0)
            return kStatusInvalid;
        return checkRecord(record, tagText_);
    }

    mutable std::mutex mutex_;
    std::unique_ptr<T[]> records_;
    std::size_t count_;
    std::vector<uint32_t> free_;
    std::string tagText_;
};

} // namespace kernel::base

#pragma once
// Most-significant-bit-first reader over a caller's bytes. Every read reports whether
// the bits were there, so a parser stops cleanly at the end of truncated data.
#include <cstddef>
#include <cstdint>
#include <span>

namespace kernel::framesize {

class BitReader {
public:
    enum class Escapes { Keep, SkipEmulationPrevention };

    explicit BitReader(std::span<const uint8_t> data, Escapes escapes = Escapes::Keep)
        : data_(data)
        , escapes_(escapes)
    {
    }

    // Reads up to 32 bits into `out`; false (and `out` untouched) past the end.
    bool read(unsigned bits, uint32_t& out)
    {
        uint32_t v = 0;
        for (unsigned i = 0; i < bits; ++i) {
            if (bitPos_ == 0 && !loadByte())
                return false;
            --bitPos_;
            v = (v << 1) | ((cur_ >> bitPos_) & 1u);
        }
        out = v;
        return true;
    }

    bool skip(unsigned bits)
    {
        uint32_t ignored = 0;
        while (bits > 32) {
            if (!read(32, ignored))
                return false;
            bits -= 32;
        }
        return read(bits, ignored);
    }

    // Exp-Golomb ue(v) with at most 32 leading zero bits; values past 32 bits fail.
    bool readUe(uint32_t& out)
    {
        unsigned zeros = 0;
        uint32_t bit = 0;
        for (;;) {
            if (!read(1, bit))
                return false;
            if (bit)
                break;
            if (++zeros > 32)
                return false;
        }
        if (zeros == 0) {
            out = 0;
            return true;
        }
        uint32_t rest = 0;
        if (zeros == 32) {
            if (!read(32, rest) || rest != 0)
                return false; // 2^32 - 1 + rest does not fit
            out = UINT32_MAX;
            return true;
        }
        if (!read(zeros, rest))
            return false;
        out = ((1u << zeros) - 1u) + rest;
        return true;
    }

    // Exp-Golomb se(v).
    bool readSe(int64_t& out)
    {
        uint32_t k = 0;
        if (!readUe(k))
            return false;
        const int64_t magnitude = (static_cast<int64_t>(k) + 1) / 2;
        out = (k & 1u) ? magnitude : -magnitude;
        return true;
    }

    // Position of the next unread whole byte (partly read bytes count as read).
    std::size_t bytePos() const { return pos_; }

private:
    bool loadByte()
    {
        if (pos_ >= data_.size())
            return false;
        if (escapes_ == Escapes::SkipEmulationPrevention && zeros_ >= 2 && data_[pos_] == 0x03) {
            ++pos_;
            zeros_ = 0;
            if (pos_ >= data_.size())
                return false;
        }
        cur_ = data_[pos_++];
        zeros_ = (cur_ == 0) ? zeros_ + 1 : 0;
        bitPos_ = 8;
        return true;
    }

    std::span<const uint8_t> data_;
    Escapes escapes_;
    std::size_t pos_ = 0;
    unsigned bitPos_ = 0;
    uint8_t cur_ = 0;
    unsigned zeros_ = 0;
};

} // namespace kernel::framesize

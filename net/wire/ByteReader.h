/*
 * Decodes a borrowed buffer from front to back, as the counterpart of ByteWriter. Because a
 * failure sticks, callers may read several fields and check once, but must not use the values
 * before that check. The buffer must outlive the reader and the views that Bytes and Rest return,
 * as nothing is copied.
 */
#pragma once
// Reads wire values from untrusted bytes. Every read is bounds-checked; the first failure marks
// the reader failed, later reads fail too, and `error()` says what went wrong first.
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

namespace net {

class ByteReader {
public:
    ByteReader() = default;
    explicit ByteReader(std::span<const uint8_t> data) : data_(data) {}

    bool ok() const { return error_ == nullptr; }
    const char* error() const { return error_ ? error_ : ""; }
    // Also 0 after a failure, so 0 alone does not mean everything was read; atEnd() tells the two
    // apart.
    size_t remaining() const { return ok() ? data_.size() - pos_ : 0; }
    size_t position() const { return pos_; }
    bool atEnd() const { return ok() && pos_ == data_.size(); }

    // Marks the reader failed (the first reason is kept).
    bool Fail(const char* why) {
        if (!error_) error_ = why;
        return false;
    }

    bool U8(uint8_t& v) {
        if (!Need(1)) return false;
        v = data_[pos_++];
        return true;
    }
    bool U32(uint32_t& v) {
        if (!Need(4)) return false;
        v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(data_[pos_ + i]) << (8 * i);
        pos_ += 4;
        return true;
    }
    // Each byte carries seven bits, lowest group first, and its top bit says that more follow: AC
    // 02 gives 0x2C + (2 << 7) = 300. On failure v may hold a partial value.
    bool VarU64(uint64_t& v) {
        v = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            uint8_t b;
            if (!U8(b)) return false;
            // The tenth byte has room for bit 63 alone, so anything above 1 would lose bits.
            if (shift == 63 && b > 1) return Fail("variable-length integer overflows 64 bits");
            v |= static_cast<uint64_t>(b & 0x7F) << shift;
            if (!(b & 0x80)) return true;
        }
        return Fail("variable-length integer is too long");
    }
    bool VarU32(uint32_t& v) {
        uint64_t w;
        if (!VarU64(w)) return false;
        if (w > 0xFFFFFFFFull) return Fail("variable-length integer overflows 32 bits");
        v = static_cast<uint32_t>(w);
        return true;
    }
    bool VarI32(int32_t& v) {
        uint32_t u;
        if (!VarU32(u)) return false;
        // Undoes zigzag: an odd u gives an all-ones mask that flips the bits, so 3 becomes 1 ^
        // 0xFFFFFFFF = -2, while 4 becomes 2.
        v = static_cast<int32_t>((u >> 1) ^ (~(u & 1) + 1));
        return true;
    }
    bool VarI64(int64_t& v) {
        uint64_t u;
        if (!VarU64(u)) return false;
        v = static_cast<int64_t>((u >> 1) ^ (~(u & 1) + 1));
        return true;
    }
    bool F32(float& v) {
        uint32_t bits;
        if (!U32(bits)) return false;
        std::memcpy(&v, &bits, 4);
        return true;
    }
    // A view of the next `n` bytes.
    bool Bytes(size_t n, std::span<const uint8_t>& out) {
        if (!Need(n)) return false;
        out = data_.subspan(pos_, n);
        pos_ += n;
        return true;
    }
    // Everything left.
    std::span<const uint8_t> Rest() {
        if (!ok()) return {};
        auto r = data_.subspan(pos_);
        pos_ = data_.size();
        return r;
    }

private:
    bool Need(size_t n) {
        if (!ok()) return false;
        // The subtraction cannot wrap because pos_ never passes the size, whereas pos_ + n could
        // overflow for a huge n.
        if (data_.size() - pos_ < n) return Fail("message is shorter than its contents");
        return true;
    }
    std::span<const uint8_t> data_;
    size_t pos_ = 0;
    const char* error_ = nullptr;
};

}  // namespace net

/*
 * Collects output through buf(), which is the caller's vector if one was given and the writer's
 * own otherwise. No type tags or lengths are added, so the reading side must make the matching
 * ByteReader calls in the same order. A caller's vector must outlive the writer.
 */
#pragma once
// Appends wire values to a byte buffer: little-endian fixed-width fields, LEB128 variable-length
// integers (zigzag for signed ones) and raw IEEE floats.
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

namespace net {

class ByteWriter {
public:
    ByteWriter() = default;
    // Existing contents stay in front and count in size() and data(); clear() erases them too.
    explicit ByteWriter(std::vector<uint8_t>& out) : out_(&out) {}

    void U8(uint8_t v) { buf().push_back(v); }
    void U32(uint32_t v) {
        for (int i = 0; i < 4; ++i) buf().push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void VarU64(uint64_t v) {
        while (v >= 0x80) {
            // The cast keeps the low seven bits plus the continuation flag, so 300 is written as
            // AC 02.
            buf().push_back(static_cast<uint8_t>(v | 0x80));
            v >>= 7;
        }
        buf().push_back(static_cast<uint8_t>(v));
    }
    void VarU32(uint32_t v) { VarU64(v); }
    // Zigzag keeps small negatives short: for -2 the mask v >> 31 is all ones, and FFFFFFFC ^
    // FFFFFFFF = 3.
    void VarI32(int32_t v) { VarU32((static_cast<uint32_t>(v) << 1) ^ static_cast<uint32_t>(v >> 31)); }
    void VarI64(int64_t v) { VarU64((static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63)); }
    void F32(float v) {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        U32(bits);
    }
    void Bytes(std::span<const uint8_t> b) { buf().insert(buf().end(), b.begin(), b.end()); }
    void Bytes(std::string_view s) {
        auto* p = reinterpret_cast<const uint8_t*>(s.data());
        buf().insert(buf().end(), p, p + s.size());
    }

    size_t size() const { return out_ ? out_->size() : own_.size(); }
    const std::vector<uint8_t>& data() const { return out_ ? *out_ : own_; }
    std::vector<uint8_t>& buf() { return out_ ? *out_ : own_; }
    void clear() { buf().clear(); }

private:
    std::vector<uint8_t>* out_ = nullptr;
    std::vector<uint8_t> own_;
};

// Number of bytes VarU64 writes for `v`.
inline size_t VarSize(uint64_t v) {
    // Zero still takes one byte; 127 needs 1 and 128 needs 2.
    size_t n = 1;
    while (v >= 0x80) {
        v >>= 7;
        ++n;
    }
    return n;
}

}  // namespace net

#pragma once
// How each replicable type goes on the wire.
//
// Full form (spawn state and server-bound call parameters): floats raw (vectors, quaternions and
// colours as their raw components), integers as variable-length integers (zigzag for signed),
// bools as one byte, strings as a length and their bytes.
//
// Delta form (a changed replicated variable): the receiver already holds the values the sender
// sent before, because deltas travel on a reliable ordered channel; each float is sent as its
// distance from the prediction made from the last two of them (see WriteF32Delta), as a
// variable-length integer, so smoothly changing values take fewer bytes. Every other type uses
// its full form.
//
// Decoding rejects what a well-behaved peer never sends: non-finite floats, bools other than 0
// and 1, strings longer than their capacity or not valid UTF-8.
#include <bit>
#include <cmath>
#include <cstdint>
#include <type_traits>

#include "engine/core/Color.h"
#include "engine/core/Quaternion.h"
#include "engine/core/Vector.h"
#include "net/FixedString.h"
#include "net/wire/ByteReader.h"
#include "net/wire/ByteWriter.h"

namespace net {

template <class T>
struct ValueCodec;  // specialised for every replicable type

namespace detail {
inline uint32_t Bits(float f) {
    return std::bit_cast<uint32_t>(f);
}
inline bool ReadFiniteF32(ByteReader& r, float& v) {
    if (!r.F32(v)) return false;
    if (!std::isfinite(v)) return r.Fail("a float value is not finite");
    return true;
}

// Floats mapped onto integers in value order (-0 just below +0), one to one.
inline int64_t Ordered(float f) {
    uint32_t b = Bits(f);
    return (b >> 31) ? -static_cast<int64_t>(b & 0x7FFFFFFFu) - 1 : static_cast<int64_t>(b);
}
inline float FromOrdered(int64_t o) {
    uint32_t b = o >= 0 ? static_cast<uint32_t>(o) : (0x80000000u | static_cast<uint32_t>(-(o + 1)));
    return std::bit_cast<float>(b);
}
// A changed float is sent as its distance, in value order, from the straight-line prediction of
// the two values sent before it; smoothly changing values then need few bytes. The arithmetic is
// on integers, so both ends predict exactly the same thing.
inline void WriteF32Delta(ByteWriter& w, float prev, float base, float v) {
    int64_t predicted = 2 * Ordered(base) - Ordered(prev);
    w.VarI64(Ordered(v) - predicted);
}
inline bool ReadF32Delta(ByteReader& r, float prev, float base, float& v) {
    int64_t d;
    if (!r.VarI64(d)) return false;
    int64_t predicted = 2 * Ordered(base) - Ordered(prev);
    constexpr int64_t kLimit = int64_t{1} << 34;  // far beyond any honest distance
    if (d > kLimit || d < -kLimit) return r.Fail("a float change is out of range");
    int64_t o = predicted + d;
    if (o < -(int64_t{1} << 31) || o > 0x7FFFFFFF) return r.Fail("a float change is out of range");
    v = FromOrdered(o);
    if (!std::isfinite(v)) return r.Fail("a float value is not finite");
    return true;
}

// Types made of N floats share one implementation over their component array.
template <class T, int N>
struct FloatsCodec {
    static float* f(T& v) { return reinterpret_cast<float*>(&v); }
    static const float* f(const T& v) { return reinterpret_cast<const float*>(&v); }
    static bool Equal(const T& a, const T& b) {
        for (int i = 0; i < N; ++i)
            if (Bits(f(a)[i]) != Bits(f(b)[i])) return false;
        return true;
    }
    static void Write(ByteWriter& w, const T& v) {
        for (int i = 0; i < N; ++i) w.F32(f(v)[i]);
    }
    static bool Read(ByteReader& r, T& v) {
        for (int i = 0; i < N; ++i)
            if (!ReadFiniteF32(r, f(v)[i])) return false;
        return true;
    }
    static constexpr bool kPredicted = true;
    static void WriteDelta(ByteWriter& w, const T& prev, const T& base, const T& v) {
        for (int i = 0; i < N; ++i) WriteF32Delta(w, f(prev)[i], f(base)[i], f(v)[i]);
    }
    static bool ReadDelta(ByteReader& r, const T& prev, const T& base, T& v) {
        for (int i = 0; i < N; ++i)
            if (!ReadF32Delta(r, f(prev)[i], f(base)[i], f(v)[i])) return false;
        return true;
    }
    // Steps over a delta without knowing the values it applies to.
    static bool SkipDelta(ByteReader& r) {
        int64_t d;
        for (int i = 0; i < N; ++i)
            if (!r.VarI64(d)) return false;
        return true;
    }
};

// Types whose delta form is their full form.
template <class T, class Codec>
struct PlainDelta {
    static constexpr bool kPredicted = false;
    static void WriteDelta(ByteWriter& w, const T&, const T&, const T& v) { Codec::Write(w, v); }
    static bool ReadDelta(ByteReader& r, const T&, const T&, T& v) { return Codec::Read(r, v); }
    static bool SkipDelta(ByteReader& r) {
        T v{};
        return Codec::Read(r, v);
    }
};
}  // namespace detail

template <>
struct ValueCodec<float> : detail::FloatsCodec<float, 1> {
    static constexpr const char* kName = "float";
};
template <>
struct ValueCodec<engine::Vector2> : detail::FloatsCodec<engine::Vector2, 2> {
    static constexpr const char* kName = "Vector2";
};
template <>
struct ValueCodec<engine::Vector3> : detail::FloatsCodec<engine::Vector3, 3> {
    static constexpr const char* kName = "Vector3";
};
template <>
struct ValueCodec<engine::Quaternion> : detail::FloatsCodec<engine::Quaternion, 4> {
    static constexpr const char* kName = "Quaternion";
};
template <>
struct ValueCodec<engine::Color> : detail::FloatsCodec<engine::Color, 4> {
    static constexpr const char* kName = "Color";
};
static_assert(sizeof(engine::Vector3) == 12 && sizeof(engine::Quaternion) == 16 &&
              sizeof(engine::Color) == 16);

template <>
struct ValueCodec<bool> : detail::PlainDelta<bool, ValueCodec<bool>> {
    static constexpr const char* kName = "bool";
    static bool Equal(bool a, bool b) { return a == b; }
    static void Write(ByteWriter& w, bool v) { w.U8(v ? 1 : 0); }
    static bool Read(ByteReader& r, bool& v) {
        uint8_t b;
        if (!r.U8(b)) return false;
        if (b > 1) return r.Fail("a bool value is neither 0 nor 1");
        v = b == 1;
        return true;
    }
};

template <>
struct ValueCodec<int32_t> : detail::PlainDelta<int32_t, ValueCodec<int32_t>> {
    static constexpr const char* kName = "int";
    static bool Equal(int32_t a, int32_t b) { return a == b; }
    static void Write(ByteWriter& w, int32_t v) { w.VarI32(v); }
    static bool Read(ByteReader& r, int32_t& v) { return r.VarI32(v); }
};
template <>
struct ValueCodec<uint32_t> : detail::PlainDelta<uint32_t, ValueCodec<uint32_t>> {
    static constexpr const char* kName = "uint";
    static bool Equal(uint32_t a, uint32_t b) { return a == b; }
    static void Write(ByteWriter& w, uint32_t v) { w.VarU32(v); }
    static bool Read(ByteReader& r, uint32_t& v) { return r.VarU32(v); }
};
template <>
struct ValueCodec<int64_t> : detail::PlainDelta<int64_t, ValueCodec<int64_t>> {
    static constexpr const char* kName = "long";
    static bool Equal(int64_t a, int64_t b) { return a == b; }
    static void Write(ByteWriter& w, int64_t v) { w.VarI64(v); }
    static bool Read(ByteReader& r, int64_t& v) { return r.VarI64(v); }
};
template <>
struct ValueCodec<uint64_t> : detail::PlainDelta<uint64_t, ValueCodec<uint64_t>> {
    static constexpr const char* kName = "ulong";
    static bool Equal(uint64_t a, uint64_t b) { return a == b; }
    static void Write(ByteWriter& w, uint64_t v) { w.VarU64(v); }
    static bool Read(ByteReader& r, uint64_t& v) { return r.VarU64(v); }
};

template <size_t N>
struct ValueCodec<FixedString<N>> : detail::PlainDelta<FixedString<N>, ValueCodec<FixedString<N>>> {
    static constexpr const char* kName = "FixedString";
    static bool Equal(const FixedString<N>& a, const FixedString<N>& b) { return a == b; }
    static void Write(ByteWriter& w, const FixedString<N>& v) {
        w.VarU32(static_cast<uint32_t>(v.size()));
        w.Bytes(v.view());
    }
    static bool Read(ByteReader& r, FixedString<N>& v) {
        uint32_t n;
        if (!r.VarU32(n)) return false;
        if (n > FixedString<N>::kMaxBytes) return r.Fail("a string is longer than its capacity");
        std::span<const uint8_t> bytes;
        if (!r.Bytes(n, bytes)) return false;
        std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        if (!utf8::IsValid(text)) return r.Fail("a string is not valid UTF-8");
        v.assign(text);
        return true;
    }
};

// Whether T can be replicated or passed to a server-bound call.
template <class T, class = void>
struct IsReplicable : std::false_type {};
template <class T>
struct IsReplicable<T, std::void_t<decltype(ValueCodec<T>::kName)>> : std::true_type {};

}  // namespace net

// The wire forms: variable-length integers, float deltas, quantised poses, UTF-8 checks.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <random>

#include "net/FixedString.h"
#include "net/wire/Quantize.h"
#include "net/wire/ValueCodec.h"

namespace {

using namespace net;
using engine::Quaternion;
using Bytes = std::vector<uint8_t>;

TEST(Wire, VariableLengthIntegersRoundTrip) {
    struct Case {
        uint64_t value;
        size_t bytes;
    };
    // Each byte carries seven bits of the value, and its top bit says that another byte follows.
    // So 127 fits in one byte and 128 needs two, 16383 (2^14 - 1) is the last two-byte value, 32
    // bits need five bytes, and 64 bits need ten.
    const Case cases[] = {{0, 1},     {127, 1},           {128, 2},        {16383, 2},
                          {16384, 3}, {0xFFFFFFFFull, 5}, {UINT64_MAX, 10}};
    for (const Case& c : cases) {
        Bytes b;
        ByteWriter(b).VarU64(c.value);
        EXPECT_EQ(b.size(), c.bytes) << c.value;
        ByteReader r(b);
        uint64_t back;
        ASSERT_TRUE(r.VarU64(back));
        EXPECT_EQ(back, c.value);
        EXPECT_TRUE(r.atEnd());
    }
    // One byte has 128 payload values, shared evenly between the signs: -64 to 63. INT32_MIN is in
    // the list because its magnitude has no positive int32_t counterpart, so a codec that negates
    // it would overflow.
    for (int32_t v : {0, -1, 1, -64, 63, INT32_MIN, INT32_MAX}) {
        Bytes b;
        ByteWriter(b).VarI32(v);
        ByteReader r(b);
        int32_t back;
        ASSERT_TRUE(r.VarI32(back));
        EXPECT_EQ(back, v);
        if (v >= -64 && v <= 63) {
            EXPECT_EQ(b.size(), 1u) << v;
        }  // small magnitudes of either sign stay short
    }
}

TEST(Wire, ReaderRefusesBadIntegers) {
    struct Case {
        const char* name;
        Bytes bytes;
        bool as32;
    };
    // The ten 0x80 bytes all announce a successor, so the number would need an eleventh. Nine
    // bytes hold 63 bits, leaving one for the tenth, and 0x02 there would be bit 64. Four bytes
    // hold 28 bits, leaving four for the fifth, and 0x10 there would be bit 32.
    const Case cases[] = {
        {"empty", {}, false},
        {"unfinished", {0x80, 0x80}, false},
        {"eleven bytes", Bytes(10, 0x80), false},
        {"past 64 bits", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x02}, false},
        {"past 32 bits", {0xFF, 0xFF, 0xFF, 0xFF, 0x10}, true},
    };
    for (const Case& c : cases) {
        ByteReader r(c.bytes);
        uint64_t v64;
        uint32_t v32;
        uint8_t byte;
        EXPECT_FALSE(c.as32 ? r.VarU32(v32) : r.VarU64(v64)) << c.name;
        EXPECT_FALSE(r.ok()) << c.name;
        EXPECT_FALSE(r.U8(byte)) << "a failed reader stays failed";
    }
}

TEST(Wire, FloatDeltasRoundTripBitForBit) {
    // Smooth values, jumps, sign changes, -0, and the ends of the float range.
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> d(-1000, 1000);
    std::vector<float> values;
    // Every hundredth value is a random jump, and the others follow a sine of amplitude 40 in
    // small steps, so both short and long deltas get written.
    for (int i = 0; i < 1000; ++i) values.push_back(i % 100 == 0 ? d(rng) : 40.0f * std::sin(i * 0.03f));
    for (float v : {-0.0f, 0.0f, std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(),
                    std::numeric_limits<float>::denorm_min(), -std::numeric_limits<float>::max(), 1.0f})
        values.push_back(v);
    // The two values before the current one are the shared history of writer and reader. Both
    // calls must be given the same pair, or the decoded value would differ.
    float prev = 0, base = 0;
    for (float v : values) {
        Bytes b;
        ByteWriter w(b);
        ValueCodec<float>::WriteDelta(w, prev, base, v);
        ByteReader r(b);
        float back;
        ASSERT_TRUE(ValueCodec<float>::ReadDelta(r, prev, base, back)) << v;
        // The bits are compared because == holds between -0 and 0 and would hide a lost sign.
        EXPECT_EQ(std::bit_cast<uint32_t>(back), std::bit_cast<uint32_t>(v));
        EXPECT_TRUE(r.atEnd());
        prev = base;
        base = v;
    }
    // A distance that would leave the float range is refused.
    Bytes bad;
    // 2^33 is twice the number of 32-bit patterns, so no starting value could absorb such a step.
    ByteWriter(bad).VarI64(int64_t{1} << 33);
    ByteReader r(bad);
    float v;
    EXPECT_FALSE(ValueCodec<float>::ReadDelta(r, 0.0f, 0.0f, v));
}

TEST(Wire, QuantisedPosesStayClose) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> u(-1, 1);
    float worstAngle = 0;
    for (int i = 0; i < 2000; ++i) {
        Quaternion q = Quaternion(u(rng), u(rng), u(rng), u(rng)).normalized();
        // The first three poses replace random ones after the draws are made, so the random
        // sequence stays the same. They are the identity, its negation (the same rotation), and a
        // quaternion with two components of equal size and opposite sign, where no single
        // component is the largest.
        if (i == 0) q = Quaternion::identity();
        if (i == 1) q = Quaternion(0, 0, 0, -1);
        if (i == 2) q = Quaternion(0.7071068f, 0, 0, -0.7071068f);
        worstAngle = std::max(worstAngle, Quaternion::Angle(q, DequantizeRotation(QuantizeRotation(q))));
        engine::Vector3 p(u(rng) * 2000, u(rng) * 100, u(rng) * 2000);
        engine::Vector3 back = DequantizePosition(QuantizePosition(p));
        // Rounding to the nearest unit is off by at most half a unit on each axis, so the distance
        // is at most half a unit times the square root of three. The extra 1% allows for float
        // arithmetic.
        EXPECT_LE((back - p).magnitude(), 0.5f * std::sqrt(3.0f) / kPositionUnitsPerMetre * 1.01f);
    }
    EXPECT_LT(worstAngle, 0.2f);
    // Values a position can never hold are clamped or zeroed, not sent as garbage.
    EXPECT_EQ(QuantizePosition({std::numeric_limits<float>::quiet_NaN(), 1e30f, -1e30f}).x, 0);
    EXPECT_EQ(DequantizePosition(QuantizePosition({0, 1e30f, 0})).y, kPositionLimit);
    // A quaternion of length zero can't be normalised, so it must come back as the identity.
    EXPECT_EQ(DequantizeRotation(QuantizeRotation({0, 0, 0, 0})), Quaternion::identity());
}

TEST(Wire, Utf8Validation) {
    struct Case {
        std::string text;
        bool valid;
    };
    // The invalid rows fail for different reasons. 0xC3 starts a two-byte character and 0x28 isn't
    // a continuation byte; C0 AF spells 0x2F in two bytes instead of one; ED A0 80 decodes to
    // U+D800, and F4 90 80 80 to U+110000.
    const Case cases[] = {
        {"", true},
        {"Olá, ç€😀", true},
        {"\xC3", false},
        {"\xC3\x28", false},
        {"\xC0\xAF", false},          // overlong '/'
        {"\xED\xA0\x80", false},      // a surrogate
        {"\xF4\x90\x80\x80", false},  // beyond U+10FFFF
        {"\xFF", false},
    };
    for (const Case& c : cases) EXPECT_EQ(utf8::IsValid(c.text), c.valid) << c.text;
}

}  // namespace

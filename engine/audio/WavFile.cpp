/*
 * Turns audio clips into WAV files held in memory as byte vectors, and back. SaveWav builds the
 * whole file first and writes it in one go, while LoadWav reads the whole file and walks its
 * chunks before converting any sample. The small Put and Get helpers build each number byte by
 * byte, low byte first, so the result does not depend on the byte order of the machine.
 */
#include "engine/audio/WavFile.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "engine/core/Log.h"

namespace engine {

namespace {
void Put32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void Put16(std::vector<uint8_t>& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
uint32_t Get32(const uint8_t* p) {
    // The top byte is widened to unsigned before the shift, because shifting 0x80 or more by 24
    // does not fit a signed int.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint16_t Get16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
}  // namespace

bool SaveWav(const AudioClip& clip, const std::string& path) {
    std::vector<int16_t> pcm = clip.ToPcm16();
    uint32_t dataBytes = static_cast<uint32_t>(pcm.size() * 2);
    std::vector<uint8_t> b;
    b.reserve(44 + dataBytes);
    b.insert(b.end(), {'R', 'I', 'F', 'F'});
    // This size leaves out the 8 bytes up to and including itself, so the 44-byte header counts as
    // 36. Two mono frames give 4 data bytes, 40 here and a file of 48.
    Put32(b, 36 + dataBytes);
    b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    Put32(b, 16);
    Put16(b, 1);
    Put16(b, static_cast<uint16_t>(clip.channels()));
    Put32(b, static_cast<uint32_t>(clip.frequency()));
    Put32(b, static_cast<uint32_t>(clip.frequency() * clip.channels() * 2));
    Put16(b, static_cast<uint16_t>(clip.channels() * 2));
    Put16(b, 16);
    b.insert(b.end(), {'d', 'a', 't', 'a'});
    Put32(b, dataBytes);
    for (int16_t s : pcm) Put16(b, static_cast<uint16_t>(s));
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (out) out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    // One test covers a failed open, which skips the write, and a write the stream reports as
    // failed.
    if (!out) {
        Debug::LogError(Str("SaveWav: cannot write \"", path, "\""));
        return false;
    }
    return true;
}

AudioClipPtr LoadWav(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Debug::LogError(Str("LoadWav: cannot open \"", path, "\""));
        return nullptr;
    }
    std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto bad = [&](const char* why) -> AudioClipPtr {
        Debug::LogError(Str("LoadWav: \"", path, "\" is not a usable WAV file (", why, ")"));
        return nullptr;
    };
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) || std::memcmp(b.data() + 8, "WAVE", 4))
        return bad("no RIFF/WAVE header");
    int format = 0, channels = 0, rate = 0, bits = 0;
    const uint8_t* data = nullptr;
    size_t dataSize = 0;
    // The chunks may come in either order, so nothing is judged until the walk ends.
    for (size_t pos = 12; pos + 8 <= b.size();) {
        uint32_t size = Get32(b.data() + pos + 4);
        const uint8_t* body = b.data() + pos + 8;
        size_t avail = b.size() - (pos + 8);
        if (!std::memcmp(b.data() + pos, "fmt ", 4) && size >= 16 && avail >= 16) {
            format = Get16(body);
            channels = Get16(body + 2);
            rate = static_cast<int>(Get32(body + 4));
            bits = Get16(body + 14);
            if (format == 0xFFFE && size >= 40 && avail >= 26) format = Get16(body + 24);  // extensible
        } else if (!std::memcmp(b.data() + pos, "data", 4)) {
            data = body;
            // A writer that stopped early may leave the size unset; take what is there.
            dataSize = size <= avail && size > 0 ? size : avail;
        }
        // Chunks start on even offsets, so an odd size is followed by one pad byte: size 5 moves
        // on by 14.
        pos += 8 + size + (size & 1);
        // A size beyond the file ends the walk, also when the 32-bit sum above has wrapped round.
        if (size > b.size()) break;
    }
    if (!data) return bad("no data chunk");
    if (channels < 1 || rate <= 0) return bad("no format chunk");
    if (!((format == 1 && bits == 16) || (format == 3 && bits == 32)))
        return bad("not 16-bit PCM or 32-bit float");
    size_t bytes = bits / 8;
    // Whole division drops an incomplete last frame: 10 bytes of 16-bit stereo give 2 frames.
    size_t frames = dataSize / (bytes * channels);
    int keep = channels >= 2 ? 2 : 1;
    std::vector<float> samples;
    samples.reserve(frames * keep);
    for (size_t f = 0; f < frames; ++f)
        for (int c = 0; c < keep; ++c) {
            // The step uses the file's channel count, not the kept one, so extra channels are
            // skipped.
            const uint8_t* p = data + (f * channels + c) * bytes;
            if (bits == 16) {
                // Dividing by 32768 maps -32768 to exactly -1, and 32767 to just under 1.
                samples.push_back(static_cast<int16_t>(Get16(p)) / 32768.0f);
            } else {
                uint32_t u = Get32(p);
                float v;
                std::memcpy(&v, &u, 4);
                samples.push_back(v);
            }
        }
    return AudioClip::Create(path, std::move(samples), keep, rate);
}

}  // namespace engine

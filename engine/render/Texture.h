#pragma once
// A 2D picture in RGBA8, kept in memory and uploaded to the GPU when first drawn.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Color.h"

namespace engine {

enum class FilterMode { Point, Bilinear };
enum class TextureWrapMode { Repeat, Clamp };

class Texture {
public:
    Texture(int width, int height);
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    // Reads a PNG or JPEG file. Null, with the reason in the error log, when it cannot be read.
    static std::shared_ptr<Texture> Load(const std::string& path);
    // A texture of `width`×`height` pixels, rows from the top, 4 bytes (RGBA) per pixel.
    static std::shared_ptr<Texture> FromPixels(int width, int height, std::vector<uint8_t> rgba);
    // A 1×1 white texture, shared.
    static std::shared_ptr<Texture> White();

    std::string name;
    FilterMode filterMode = FilterMode::Bilinear;
    TextureWrapMode wrapMode = TextureWrapMode::Repeat;

    int width() const { return width_; }
    int height() const { return height_; }
    Color GetPixel(int x, int y) const;  // (0, 0) is the top-left pixel
    void SetPixel(int x, int y, Color c);
    const std::vector<uint8_t>& pixels() const { return pixels_; }
    std::vector<uint8_t>& mutablePixels() {
        ++version_;
        return pixels_;
    }
    // Marks the pixels as changed so the GPU copy is refreshed.
    void Apply() { ++version_; }
    uint32_t version() const { return version_; }

    // Renderer side: the GL texture name, uploading first if needed. Needs a current context.
    uint32_t glTexture();

private:
    int width_, height_;
    std::vector<uint8_t> pixels_;
    uint32_t version_ = 1;
    uint32_t glName_ = 0;
    uint32_t glGeneration_ = 0;
    uint32_t uploadedVersion_ = 0;
};

}  // namespace engine

/*
 * Keeps an RGBA8 picture in CPU memory and mirrors it lazily to a GL texture. Edits raise
 * version_, and glTexture compares that with uploadedVersion_ to decide whether the pixels must be
 * sent again. The GL name is tied to the context generation in which it was made, so the picture
 * outlives its context and is uploaded afresh into a new one.
 */
#include "engine/render/Texture.h"

#include <stb/stb_image.h>

#include <algorithm>
#include <cstring>

#include "engine/core/Log.h"
#include "engine/render/Gl.h"

namespace engine {

Texture::Texture(int width, int height)
    : width_(std::max(1, width)),
      height_(std::max(1, height)),
      pixels_(static_cast<size_t>(width_) * height_ * 4, 255) {}

// A name from an earlier context generation is not deleted, because the same number may by now
// belong to another texture in the current context.
Texture::~Texture() {
    if (glName_ && glGeneration_ == gl::ContextGeneration()) {
        GLuint name = glName_;
        glDeleteTextures(1, &name);
    }
}

std::shared_ptr<Texture> Texture::Load(const std::string& path) {
    int w = 0, h = 0, channels = 0;
    stbi_uc* data = stbi_load(path.c_str(), &w, &h, &channels, 4);
    if (!data) {
        Debug::LogError(Str("Texture '", path, "' cannot be read: ", stbi_failure_reason()));
        return nullptr;
    }
    auto t = std::make_shared<Texture>(w, h);
    // The copy fits because stbi_load was asked for 4 channels whatever the file holds, and the
    // constructor sized pixels_ as w * h * 4.
    std::memcpy(t->pixels_.data(), data, t->pixels_.size());
    stbi_image_free(data);
    t->name = path;
    return t;
}

std::shared_ptr<Texture> Texture::FromPixels(int width, int height, std::vector<uint8_t> rgba) {
    // The exact size check is what keeps the index arithmetic in GetPixel and SetPixel inside
    // pixels_; a 2x3 picture needs 24 bytes.
    if (width <= 0 || height <= 0 || rgba.size() != static_cast<size_t>(width) * height * 4) {
        Debug::LogError(Str("Texture::FromPixels: ", rgba.size(), " bytes do not make a ", width, "x", height,
                            " RGBA picture"));
        return nullptr;
    }
    auto t = std::make_shared<Texture>(width, height);
    t->pixels_ = std::move(rgba);
    return t;
}

std::shared_ptr<Texture> Texture::White() {
    static std::shared_ptr<Texture> white = std::make_shared<Texture>(1, 1);
    return white;
}

Color Texture::GetPixel(int x, int y) const {
    x = std::clamp(x, 0, width_ - 1);
    y = std::clamp(y, 0, height_ - 1);
    const uint8_t* p = &pixels_[(static_cast<size_t>(y) * width_ + x) * 4];
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

void Texture::SetPixel(int x, int y, Color c) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    uint8_t* p = &pixels_[(static_cast<size_t>(y) * width_ + x) * 4];
    const float v[4] = {c.r, c.g, c.b, c.a};
    // Adding 0.5 rounds to the nearest byte instead of truncating: 0.7 gives 178.5 + 0.5 = 179.
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(Mathf::Clamp01(v[i]) * 255.0f + 0.5f);
    ++version_;
}

uint32_t Texture::glTexture() {
    if (!gl::ContextAlive()) return 0;
    // Names from an old context mean nothing in this one. Zeroing uploadedVersion_ as well forces
    // the upload below, since version_ starts at 1.
    if (glGeneration_ != gl::ContextGeneration()) {
        glName_ = 0;
        uploadedVersion_ = 0;
    }
    if (!glName_) {
        GLuint name = 0;
        glGenTextures(1, &name);
        glName_ = name;
        glGeneration_ = gl::ContextGeneration();
    }
    glBindTexture(GL_TEXTURE_2D, glName_);
    if (uploadedVersion_ != version_) {
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        // Rows are stored top first; GL's first row is the bottom one, so v = 0 is the bottom of
        // the picture, as texture coordinates expect.
        std::vector<uint8_t> flipped(pixels_.size());
        size_t row = static_cast<size_t>(width_) * 4;
        for (int y = 0; y < height_; ++y)
            std::memcpy(&flipped[static_cast<size_t>(height_ - 1 - y) * row],
                        &pixels_[static_cast<size_t>(y) * row], row);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width_, height_, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     flipped.data());
        glGenerateMipmap(GL_TEXTURE_2D);
        uploadedVersion_ = version_;
    }
    // Set on each call, outside the version check, so a changed filterMode or wrapMode takes
    // effect without a new upload.
    bool linear = filterMode == FilterMode::Bilinear;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, linear ? GL_LINEAR : GL_NEAREST);
    GLint wrap = wrapMode == TextureWrapMode::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    return glName_;
}

}  // namespace engine

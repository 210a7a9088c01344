#pragma once
// How a surface looks: a simple lit model (diffuse from the sun, ambient from the sky, a little
// specular), an optional texture, optional emission, and fog.
//
// Properties by name, as content code expects:
//   "_Color"          base colour (white); the texture is multiplied by it
//   "_EmissionColor"  light the surface gives off (black), shown only while the keyword
//                     "_EMISSION" is enabled; components above 1 glow brighter, keeping their hue
//   "_MainTex"        the texture (none)
//   "_Glossiness"     0..1, strength and tightness of the specular highlight (0.2)
// Other names can be set and read back; the renderer ignores them.
#include <map>
#include <memory>
#include <set>
#include <string>

#include "engine/core/Color.h"
#include "engine/render/Texture.h"

namespace engine {

class Material {
public:
    explicit Material(std::string name = "Material");
    // A copy has the same properties and keywords and its own identity.
    Material(const Material& other);
    Material& operator=(const Material&) = delete;

    std::string name;
    // Blended over what is behind (by the alpha of the colour and texture), drawn after opaque things.
    bool transparent = false;
    // Drawn from both sides (leaves, flags, signs).
    bool doubleSided = false;
    // Not affected by the sun or ambient light: the colour is shown as it is (glowing signs, sky props).
    bool unlit = false;

    Color color() const { return color_; }
    void setColor(Color c) { SetColor("_Color", c); }
    std::shared_ptr<Texture> mainTexture() const { return mainTexture_; }
    void setMainTexture(std::shared_ptr<Texture> t) { SetTexture("_MainTex", std::move(t)); }

    void SetColor(const std::string& property, Color c);
    // The colour under `property`; an unknown property logs an error and reads as black.
    Color GetColor(const std::string& property) const;
    void SetFloat(const std::string& property, float value);
    float GetFloat(const std::string& property) const;
    void SetTexture(const std::string& property, std::shared_ptr<Texture> t);
    std::shared_ptr<Texture> GetTexture(const std::string& property) const;
    bool HasProperty(const std::string& property) const;

    void EnableKeyword(const std::string& keyword);
    void DisableKeyword(const std::string& keyword);
    // Enables or disables `keyword`: lamps switch "_EMISSION" this way.
    void SetKeyword(const std::string& keyword, bool enabled) {
        enabled ? EnableKeyword(keyword) : DisableKeyword(keyword);
    }
    bool IsKeywordEnabled(const std::string& keyword) const { return keywords_.count(keyword) > 0; }
    const std::set<std::string>& shaderKeywords() const { return keywords_; }

    // What the renderer reads, resolved once per change.
    bool emissionEnabled() const { return emission_; }
    Color emissionColor() const { return emissionColor_; }
    float glossiness() const { return glossiness_; }
    uint32_t version() const { return version_; }

private:
    std::map<std::string, Color> colors_;
    std::map<std::string, float> floats_;
    std::map<std::string, std::shared_ptr<Texture>> textures_;
    std::set<std::string> keywords_;
    // Cached copies of the properties the renderer uses on every draw.
    Color color_ = Color::white();
    Color emissionColor_ = Color::black();
    float glossiness_ = 0.2f;
    bool emission_ = false;
    std::shared_ptr<Texture> mainTexture_;
    uint32_t version_ = 1;
};

}  // namespace engine

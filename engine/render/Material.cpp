/*
 * Stores surface properties by name in maps and mirrors the few the renderer reads into plain
 * members, so that drawing needs no string lookups. The setters keep map and mirror in step and
 * raise version_, even when the value is unchanged.
 */
#include "engine/render/Material.h"

#include "engine/core/Log.h"

namespace engine {

// These entries equal the initial values of the cached members in the header, so both views agree
// from the start.
Material::Material(std::string n) : name(std::move(n)) {
    colors_["_Color"] = Color::white();
    colors_["_EmissionColor"] = Color::black();
    floats_["_Glossiness"] = 0.2f;
}

// version_ is left out and starts again at 1. Textures are shared with the source through their
// pointers, not duplicated.
Material::Material(const Material& o)
    : name(o.name),
      transparent(o.transparent),
      doubleSided(o.doubleSided),
      unlit(o.unlit),
      colors_(o.colors_),
      floats_(o.floats_),
      textures_(o.textures_),
      keywords_(o.keywords_),
      color_(o.color_),
      emissionColor_(o.emissionColor_),
      glossiness_(o.glossiness_),
      emission_(o.emission_),
      mainTexture_(o.mainTexture_) {}

void Material::SetColor(const std::string& property, Color c) {
    colors_[property] = c;
    if (property == "_Color") color_ = c;
    if (property == "_EmissionColor") emissionColor_ = c;
    ++version_;
}

// The fallback has alpha 0 as well, unlike Color::black() as a named property.
Color Material::GetColor(const std::string& property) const {
    auto it = colors_.find(property);
    if (it == colors_.end()) {
        Debug::LogError(Str("Material '", name, "' has no colour property '", property, "'"));
        return Color(0, 0, 0, 0);
    }
    return it->second;
}

void Material::SetFloat(const std::string& property, float value) {
    floats_[property] = value;
    // Only the cached copy is clamped: after setting 1.5, GetFloat returns 1.5 while glossiness()
    // returns 1.
    if (property == "_Glossiness") glossiness_ = Mathf::Clamp01(value);
    ++version_;
}

float Material::GetFloat(const std::string& property) const {
    auto it = floats_.find(property);
    if (it == floats_.end()) {
        Debug::LogError(Str("Material '", name, "' has no float property '", property, "'"));
        return 0;
    }
    return it->second;
}

void Material::SetTexture(const std::string& property, std::shared_ptr<Texture> t) {
    // Must come before the move below, which leaves `t` empty.
    if (property == "_MainTex") mainTexture_ = t;
    textures_[property] = std::move(t);
    ++version_;
}

// An unknown name gives null without an error, the same answer as a texture that was set to null.
std::shared_ptr<Texture> Material::GetTexture(const std::string& property) const {
    auto it = textures_.find(property);
    return it == textures_.end() ? nullptr : it->second;
}

// "_MainTex" counts as present even before a texture is set, since the constructor makes no entry
// for it.
bool Material::HasProperty(const std::string& property) const {
    return colors_.count(property) || floats_.count(property) || textures_.count(property) ||
           property == "_MainTex";
}

void Material::EnableKeyword(const std::string& keyword) {
    keywords_.insert(keyword);
    // Mirrors membership in keywords_, so the per-draw test is a plain bool.
    if (keyword == "_EMISSION") emission_ = true;
    ++version_;
}

void Material::DisableKeyword(const std::string& keyword) {
    keywords_.erase(keyword);
    if (keyword == "_EMISSION") emission_ = false;
    ++version_;
}

}  // namespace engine

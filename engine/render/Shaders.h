#pragma once
// Internal to the renderer: GLSL sources, in the common subset of GLSL 3.30 and GLSL ES 3.00
// (the #version line is added when compiling).
//
// Vertex inputs: 0 position, 1 normal, 2 uv, 3 colour; per instance 4..7 the model matrix
// columns, 8 the base colour, 9 the emission (rgb) and whether shadows fall on it (a), 10 the
// inverse squared scale along the model's axes (normals of scaled objects stay perpendicular).
namespace engine::shaders {

inline const char* kLitVertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in vec4 a_color;
layout(location = 4) in vec4 i_model0;
layout(location = 5) in vec4 i_model1;
layout(location = 6) in vec4 i_model2;
layout(location = 7) in vec4 i_model3;
layout(location = 8) in vec4 i_color;
layout(location = 9) in vec4 i_emission;
layout(location = 10) in vec4 i_normalScale;
uniform mat4 u_viewProjection;
out vec3 v_world;
#if !UNLIT
out vec3 v_normal;
#endif
#if TEXTURED
out vec2 v_uv;
#endif
out vec4 v_color;
flat out vec4 v_emission;  // the same at every vertex of an instance: nothing to interpolate
#if SHADOW_MODE > 0 && !TWO_SIDED
uniform mat4 u_lightViewProjection;  // world to shadow-map texture space (0..1)
uniform float u_shadowNormalOffset;  // m, lookup pushed out along the normal
out vec3 v_shadow;                   // where the shadow map is looked up, and the depth compared
#endif
void main() {
    mat4 model = mat4(i_model0, i_model1, i_model2, i_model3);
    vec4 world = model * vec4(a_position, 1.0);
    v_world = world.xyz;
    // For a rotation R and scale S the normal matrix (RS)^-T equals R S^-1 = (RS) S^-2.
    vec3 normal = mat3(model) * (a_normal * i_normalScale.xyz);
#if !UNLIT
    v_normal = normal;
#endif
#if SHADOW_MODE > 0 && !TWO_SIDED
    // The light's projection is orthographic (w stays 1), so these coordinates interpolate across
    // a triangle exactly as its world position does.
    v_shadow = (u_lightViewProjection * vec4(world.xyz + normalize(normal) * u_shadowNormalOffset, 1.0)).xyz;
#endif
#if TEXTURED
    v_uv = a_uv;
#endif
    v_color = a_color * i_color;
    v_emission = i_emission;
    gl_Position = u_viewProjection * world;
}
)";

// The lit vertex and fragment shaders are compiled once per form a draw needs, with these defined in
// front: SHADOW_MODE (0 none, 1 hard, 2 soft in four looks, 3 soft in one look), FOG_MODE (0 off,
// 1 linear, 2 exp, 3 exp2), TEXTURED (1: the material has a texture; 0: its colours alone),
// LOCAL_LIGHTS (1: point and spot lights are lit), UNLIT (1: colour and emission only) and TWO_SIDED
// (1: both faces are drawn, so the shadow lookup follows the face seen, per pixel). A software
// renderer works out both sides of every branch and every lookup, so what a draw does not use is left
// out; each form gives the same colours as the full shader would for that draw.
inline const char* kLitFragment = R"(
in vec3 v_world;
#if !UNLIT
in vec3 v_normal;
#endif
#if TEXTURED
in vec2 v_uv;
#endif
in vec4 v_color;
flat in vec4 v_emission;
#if SHADOW_MODE > 0 && !TWO_SIDED
in vec3 v_shadow;
#endif
uniform sampler2D u_mainTex;
uniform sampler2DShadow u_shadowMap;
uniform mat4 u_lightViewProjection;  // world to shadow-map texture space (0..1)
uniform float u_shadowStrength;
uniform float u_shadowTexel;         // size of one texel, in texture units
uniform float u_shadowNormalOffset;  // m, lookup pushed out along the normal
uniform float u_shadowDepthBias;     // in shadow-map depth units
uniform float u_shadowDistance;      // m
uniform vec3 u_cameraPosition;
uniform vec3 u_sunDirection;         // towards the sun
uniform vec3 u_sunColor;
uniform vec3 u_ambientSky;
uniform vec3 u_ambientGround;
uniform float u_glossiness;
uniform vec4 u_fogColor;
uniform vec4 u_fog;                  // unused, start, end, density
// Point and spot lights, the first u_localCount of 8:
uniform int u_localCount;
uniform vec4 u_localPosition[8];     // position (m), range (m)
uniform vec4 u_localDirection[8];    // where a spot points, cos of its outer half-angle (-2: point)
uniform vec4 u_localColor[8];        // colour x intensity, cos of a spot's inner half-angle
out vec4 o_color;

#if LOCAL_LIGHTS
// Diffuse light from the point and spot lights; each fades smoothly to nothing at its range.
vec3 LocalLight(vec3 n, vec3 world) {
    vec3 sum = vec3(0.0);
    for (int i = 0; i < 8; ++i) {
        if (i >= u_localCount) break;
        vec3 d = u_localPosition[i].xyz - world;
        float dist = length(d);
        float x = dist / u_localPosition[i].w;
        if (x >= 1.0) continue;
        vec3 l = d / max(dist, 1e-4);
        float fade = 1.0 - x * x;
        float falloff = fade * fade / (1.0 + 8.0 * x * x);
        float cone = 1.0;
        if (u_localDirection[i].w > -1.5)
            cone = smoothstep(u_localDirection[i].w, u_localColor[i].w, dot(-l, u_localDirection[i].xyz));
        sum += u_localColor[i].rgb * (max(dot(n, l), 0.0) * falloff * cone);
    }
    return sum;
}
#endif

#if SHADOW_MODE > 0
float ShadowAt(vec3 n) {
#if TWO_SIDED
    // The light's projection is orthographic: w stays 1.
    vec3 s = (u_lightViewProjection * vec4(v_world + n * u_shadowNormalOffset, 1.0)).xyz;
#else
    vec3 s = v_shadow;
#endif
    if (s.x <= 0.0 || s.x >= 1.0 || s.y <= 0.0 || s.y >= 1.0 || s.z >= 1.0) return 1.0;
    s.z -= u_shadowDepthBias;
    // Hard: one nearest comparison; soft in one look: one bilinear comparison over 2x2 texels.
#if SHADOW_MODE != 2
    return texture(u_shadowMap, s);
#else
    // Soft: four bilinear comparisons half a texel apart, a tent filter over 3x3 texels.
    vec2 d = vec2(0.5 * u_shadowTexel);
    float sum = texture(u_shadowMap, vec3(s.xy + vec2(-d.x, -d.y), s.z));
    sum += texture(u_shadowMap, vec3(s.xy + vec2(d.x, -d.y), s.z));
    sum += texture(u_shadowMap, vec3(s.xy + vec2(-d.x, d.y), s.z));
    sum += texture(u_shadowMap, vec3(s.xy + vec2(d.x, d.y), s.z));
    return sum * 0.25;
#endif
}
#endif

vec3 ApplyFog(vec3 c, float dist) {
#if FOG_MODE == 0
    return c;
#else
#if FOG_MODE == 1
    float f = clamp((u_fog.z - dist) / max(u_fog.z - u_fog.y, 1e-4), 0.0, 1.0);
#elif FOG_MODE == 2
    float f = exp(-u_fog.w * dist);
#else
    float f = exp(-(u_fog.w * dist) * (u_fog.w * dist));
#endif
    return mix(u_fogColor.rgb, c, f);
#endif
}

void main() {
#if TEXTURED
    vec4 base = texture(u_mainTex, v_uv) * v_color;
#else
    vec4 base = v_color;
#endif
    vec3 c;
#if UNLIT
    c = base.rgb;
#else
    {
        vec3 n = normalize(v_normal);
        if (!gl_FrontFacing) n = -n;
        float ndl = max(dot(n, u_sunDirection), 0.0);
        float shadow = 1.0;
#if SHADOW_MODE > 0
        float dist = length(u_cameraPosition - v_world);
        if (v_emission.a > 0.5 && ndl > 0.0 && dist < u_shadowDistance) {
            float fade = clamp((u_shadowDistance - dist) / (0.1 * u_shadowDistance), 0.0, 1.0);
            shadow = mix(1.0, ShadowAt(n), u_shadowStrength * fade);
        }
#endif
        vec3 ambient = mix(u_ambientGround, u_ambientSky, n.y * 0.5 + 0.5);
        vec3 v = normalize(u_cameraPosition - v_world);
        vec3 h = normalize(u_sunDirection + v);
        float power = mix(8.0, 96.0, u_glossiness);
        float specular = pow(max(dot(n, h), 0.0), power) * u_glossiness * step(0.0001, ndl);
        vec3 light = ambient + u_sunColor * ndl * shadow;
#if LOCAL_LIGHTS
        light += LocalLight(n, v_world);
#endif
        c = base.rgb * light + u_sunColor * specular * shadow * 0.5;
    }
#endif
    c += v_emission.rgb;
    // Colours past 1 keep their hue: a lamp of (255, 150, 0) shows orange at full brightness.
    c /= max(1.0, max(c.r, max(c.g, c.b)));
    c = ApplyFog(c, length(u_cameraPosition - v_world));
    o_color = vec4(c, base.a);
}
)";

// Reads the position and model columns from the same locations as kLitVertex and multiplies them
// in the same order, so an instance lands in the same world position in both passes. A change to
// how the model matrix is fed or applied must be made in both.
inline const char* kDepthVertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 4) in vec4 i_model0;
layout(location = 5) in vec4 i_model1;
layout(location = 6) in vec4 i_model2;
layout(location = 7) in vec4 i_model3;
uniform mat4 u_viewProjection;
void main() {
    mat4 model = mat4(i_model0, i_model1, i_model2, i_model3);
    gl_Position = u_viewProjection * (model * vec4(a_position, 1.0));
}
)";

// No colour is written; the depth kept is the one rasterisation produces. No texture is sampled
// either, so transparent texels still leave solid depth.
inline const char* kDepthFragment = R"(
void main() {}
)";

// A triangle covering the screen at the far plane; the colour comes from the view direction.
inline const char* kSkyVertex = R"(
uniform mat4 u_inverseViewProjection;  // of the camera's rotation only
out vec3 v_direction;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    vec4 far = u_inverseViewProjection * vec4(p, 1.0, 1.0);
    v_direction = far.xyz / far.w;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

// The interpolated direction isn't unit length, so it is normalised before its y serves as height.
// Below the horizon the ground colour is complete at y = -0.2 and half mixed at -0.1. The high
// power draws the small sun disc, the low one a wide faint glow around it. Fog is strongest at the
// horizon and gone once y is 0.25 or more away from it.
inline const char* kSkyFragment = R"(
in vec3 v_direction;
uniform vec3 u_top;
uniform vec3 u_horizon;
uniform vec3 u_ground;
uniform vec3 u_sunDirection;
uniform vec3 u_sunColor;
uniform int u_sunDisc;
uniform vec4 u_fogColor;
uniform float u_fogOnSky;
out vec4 o_color;
void main() {
    vec3 d = normalize(v_direction);
    vec3 c;
    if (d.y >= 0.0) c = mix(u_horizon, u_top, pow(d.y, 0.6));
    else c = mix(u_horizon, u_ground, smoothstep(0.0, 0.2, -d.y));
    if (u_sunDisc == 1) {
        float a = max(dot(d, u_sunDirection), 0.0);
        c += u_sunColor * (pow(a, 2000.0) * 4.0 + pow(a, 24.0) * 0.15);
    }
    c = mix(c, u_fogColor.rgb, u_fogOnSky * (1.0 - smoothstep(0.0, 0.25, abs(d.y))));
    c /= max(1.0, max(c.r, max(c.g, c.b)));
    o_color = vec4(c, 1.0);
}
)";

// Positions are already in world space, so there is no model matrix and no per-instance input;
// v_world is passed on just to measure fog distance.
inline const char* kQuadVertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in vec4 a_color;
uniform mat4 u_viewProjection;
out vec3 v_world;
out vec2 v_uv;
out vec4 v_color;
void main() {
    v_world = a_position;
    v_uv = a_uv;
    v_color = a_color;
    gl_Position = u_viewProjection * vec4(a_position, 1.0);
}
)";

// Nearly invisible texels are dropped: an alpha of 1/255, about 0.0039, falls under the limit,
// while 2/255 stays. Fog changes the colour but leaves alpha alone, so soft edges keep their
// shape. The fog formulas repeat ApplyFog in kLitFragment and must change with it, or quads and
// meshes at the same distance would fog differently.
inline const char* kQuadFragment = R"(
in vec3 v_world;
in vec2 v_uv;
in vec4 v_color;
uniform sampler2D u_texture;
uniform vec3 u_cameraPosition;
uniform vec4 u_fogColor;
uniform vec4 u_fog;
out vec4 o_color;
void main() {
    vec4 c = texture(u_texture, v_uv) * v_color;
    if (c.a < 0.004) discard;
    if (u_fog.x > 0.5) {
        float dist = length(u_cameraPosition - v_world);
        float f;
        if (u_fog.x < 1.5) f = clamp((u_fog.z - dist) / max(u_fog.z - u_fog.y, 1e-4), 0.0, 1.0);
        else if (u_fog.x < 2.5) f = exp(-u_fog.w * dist);
        else f = exp(-(u_fog.w * dist) * (u_fog.w * dist));
        c.rgb = mix(u_fogColor.rgb, c.rgb, f);
    }
    o_color = c;
}
)";

}  // namespace engine::shaders

/*
 * Holds the GLSL text for drawing meshes, their shadow depth, the background and the
 * edge-smoothing pass, and hands it out as vertex and fragment pairs. A material's shader name
 * first becomes a ShaderKind, and materialShader turns that kind into sources; the other passes
 * have one function each. The lit fragment shaders are joined from shared pieces, so a change to
 * the lighting or the pattern code reaches both Standard and Cake. Nothing here touches GL or
 * keeps state: the caller gets its own strings and has to supply the version line when building.
 * Uniform names in the text are the contract with the code that sets them.
 */
#include "engine/render/Shaders.h"

namespace engine {
namespace {

// Attribute slots match the mesh channels: 0 position, 1 normal, 2 colour, 3 uv.
constexpr const char* kMeshVertex = R"(
precision highp float;
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec4 a_color;
layout(location = 3) in vec2 a_uv;
uniform mat4 u_model;
uniform mat3 u_normalMatrix;
uniform mat4 u_viewProjection;
out vec3 v_worldPos;
out vec3 v_normal;
out vec4 v_color;
out vec2 v_uv;
out vec3 v_localPos;
out vec3 v_localNormal;
void main() {
    vec4 world = u_model * vec4(a_position, 1.0);
    v_localPos = a_position;
    v_localNormal = a_normal;
    v_worldPos = world.xyz;
    v_normal = u_normalMatrix * a_normal;
    v_color = a_color;
    v_uv = a_uv;
    gl_Position = u_viewProjection * world;
}
)";

// Has to come first in a lit shader, because the lighting and pattern pieces read these inputs
// without declaring them. Names and types must match the outputs of kMeshVertex or the program
// will not link. The precision lines are there for GLES, where fragment floats and sampler2DShadow
// have no default precision and would not compile without one.
constexpr const char* kFragmentInputs = R"(
precision highp float;
precision highp sampler2DShadow;
in vec3 v_worldPos;
in vec3 v_normal;
in vec4 v_color;
in vec2 v_uv;
in vec3 v_localPos;
in vec3 v_localNormal;
layout(location = 0) out vec4 fragColor;
)";

// The colour aid: each cream colour carries its own pattern (0 dots, 1 stripes, 2 zigzags, 3 stars),
// drawn in the cream's own frame so that it turns with the cake, in cells of 0.11 scene units.
constexpr const char* kMarks = R"(
uniform float u_marks;  // 1 while the colour aid is on

vec2 g_cell;   // the point in pattern cells: round the sides, or across the top
float g_aa;    // cells per pixel, for soft edges

void placeMarks() {
    vec3 n = normalize(v_localNormal);
    vec2 q = abs(n.y) > 0.6 ? v_localPos.xz : vec2(atan(v_localPos.z, v_localPos.x) * length(v_localPos.xz), v_localPos.y);
    g_cell = q / 0.11;
    g_aa = max(length(fwidth(g_cell)), 1e-4);
}

// A five-pointed star's distance, outer radius r, points sharpened by rf.
float starDistance(vec2 p, float r, float rf) {
    const vec2 k1 = vec2(0.809016994, -0.587785252);
    const vec2 k2 = vec2(-k1.x, k1.y);
    p.x = abs(p.x);
    p -= 2.0 * max(dot(k1, p), 0.0) * k1;
    p -= 2.0 * max(dot(k2, p), 0.0) * k2;
    p.x = abs(p.x);
    p.y -= r;
    vec2 ba = rf * vec2(-k1.y, k1.x) - vec2(0.0, 1.0);
    float h = clamp(dot(p, ba) / dot(ba, ba), 0.0, r);
    return length(p - ba * h) * sign(p.y * ba.x - p.x * ba.y);
}

// How much of pattern k covers this point, 0..1; faded out where the cells get too small to read.
float markCover(int k) {
    vec2 c = g_cell;
    float d;
    if (k == 1) {
        d = abs(fract((c.x + c.y) * 0.7071) - 0.5) - 0.17;
    } else if (k == 2) {
        d = (abs(fract(c.y + abs(fract(c.x) - 0.5) * 1.2) - 0.5) - 0.14) * 0.8;
    } else if (k == 0) {
        d = length(fract(vec2(c.x + 0.5 * mod(floor(c.y), 2.0), c.y)) - 0.5) - 0.2;  // small, staggered
    } else {
        d = starDistance(fract(c) - 0.5, 0.46, 0.5);  // big, in straight rows
    }
    return (1.0 - smoothstep(-g_aa, g_aa, d)) * (1.0 - smoothstep(0.25, 0.6, g_aa));
}

// A cream colour (linear) with its pattern: darker marks on light creams, lighter on dark ones.
vec4 marked(vec4 c, int k) {
    if (u_marks < 0.5) return c;
    float luma = dot(c.rgb, vec3(0.2126, 0.7152, 0.0722));
    vec3 mark = luma > 0.18 ? c.rgb * 0.5 : mix(c.rgb, vec3(1.0), 0.55);
    return vec4(mix(c.rgb, mark, markCover(k)), c.a);
}
)";

// Shared by the lit shaders. Lighting is done in linear light; colours arrive linear from the CPU.
constexpr const char* kLighting = R"(
uniform vec3 u_cameraPos;
uniform vec3 u_toLight;      // unit vector towards the light
uniform vec3 u_lightColor;   // linear, times intensity
uniform vec3 u_ambient;      // linear
uniform float u_specular;
uniform float u_gloss;       // 0 matte .. 1 wet
uniform float u_hasNormals;
uniform sampler2DShadow u_shadowMap;
uniform mat4 u_shadowMatrix;
uniform float u_receiveShadow;
uniform vec2 u_shadowTexel;
uniform float u_normalBias;

vec3 surfaceNormal() {
    if (u_hasNormals < 0.5) {
        // Faceted fallback for meshes without normals; always faces the viewer.
        return normalize(cross(dFdy(v_worldPos), dFdx(v_worldPos)));
    }
    vec3 n = normalize(v_normal);
    return gl_FrontFacing ? n : -n;
}

float shadowFactor(vec3 n) {
    if (u_receiveShadow < 0.5) return 1.0;
    vec4 p = u_shadowMatrix * vec4(v_worldPos + n * u_normalBias, 1.0);
    vec3 c = p.xyz / p.w;
    if (c.x <= 0.0 || c.x >= 1.0 || c.y <= 0.0 || c.y >= 1.0) return 1.0;
    // Beyond the far plane still compares: what lies behind every caster is in its shadow.
    c.z = min(c.z, 1.0) - 0.0008;
    float sum = 0.0;
    for (int x = -1; x <= 1; ++x)
        for (int y = -1; y <= 1; ++y)
            sum += texture(u_shadowMap, vec3(c.xy + vec2(float(x), float(y)) * u_shadowTexel * 1.3, c.z));
    return sum / 9.0;
}

vec3 hemisphereAmbient(vec3 n) {
    return u_ambient * mix(0.62, 1.1, n.y * 0.5 + 0.5);
}

// Soft shoulder instead of hard clipping, then back to display values.
vec3 toDisplay(vec3 c) {
    vec3 over = max(c - 0.8, 0.0);
    c = min(c, vec3(0.8)) + 0.2 * (1.0 - exp(-over / 0.2));
    return pow(c, vec3(1.0 / 2.2));
}

vec3 toLinear(vec3 c) { return pow(max(c, 0.0), vec3(2.2)); }
)";

// Turns vertex weights into cream colours, then lights them. Weights (0.6, 0.3, 0, 0) total 0.9;
// away from a seam the first cream leads by 0.3, so sharpening gives (1, 0, 0, 0), and scaling by
// the total gives 0.9 of cream 0 and none of cream 1. With a bare colour, a total of 0.15 or less
// shows only sponge, 0.325 an even mix, and 0.5 or more only cream. placeMarks must run before
// marked, which reads the cell it sets. At ndl 0 the wrapped diffuse is still 0.45 / 1.45, about
// 0.31, and it reaches zero at -0.45.
constexpr const char* kCakeFragment = R"(
uniform vec4 u_color0;
uniform vec4 u_color1;
uniform vec4 u_color2;
uniform vec4 u_color3;
uniform vec4 u_color4;
uniform vec4 u_bare;
uniform float u_showBare;
uniform vec3 u_roughShell;  // smoothed shell's radius and top (the cake stands on the world's y axis), glint 0..1

// Colour is painted per vertex, so a plain blend of two creams follows the triangle edges in a
// sawtooth. Each cream's lead over the strongest other one crosses zero on a line that runs straight
// through the triangles; ramping the weights across that line over about a pixel gives a clean,
// anti-aliased seam. Where one cream leads everywhere (a plain area) it keeps its whole share.
vec4 sharpenCreams(vec4 w) {
    vec4 others = vec4(max(max(w.g, w.b), w.a), max(max(w.r, w.b), w.a), max(max(w.r, w.g), w.a), max(max(w.r, w.g), w.b));
    vec4 lead = w - others;
    vec4 s = clamp(0.5 + lead / max(fwidth(lead) * 1.5, vec4(1e-4)), 0.0, 1.0);
    float sum = s.r + s.g + s.b + s.a;
    return sum > 0.0 ? s / sum : vec4(0.25);
}

void main() {
    if (u_marks > 0.5) placeMarks();
    // Vertex colour channel i is the weight of cream i; what is left shows the base colour, or, on a
    // material with a bare colour, the sponge: thin paint looks like a gap, as the score counts it.
    vec4 w = clamp(v_color, 0.0, 1.0);
    float total = w.r + w.g + w.b + w.a;
    if (total > 1.0) {
        w /= total;
        total = 1.0;
    }
    // How much cream there is stays as painted (thin paint must still read as a gap); only which
    // cream shows is sharpened.
    w = sharpenCreams(w) * total;
    vec4 creams = marked(u_color1, 0) * w.r + marked(u_color2, 1) * w.g + marked(u_color3, 2) * w.b + marked(u_color4, 3) * w.a;
    vec4 albedo = u_color0 * (1.0 - total) + creams;
    if (u_showBare > 0.5) {
        vec4 cream = total > 0.0001 ? creams / total : u_color0;
        albedo = mix(u_bare, cream, smoothstep(0.15, 0.5, total));
    }

    vec3 n = surfaceNormal();
    vec3 v = normalize(u_cameraPos - v_worldPos);
    vec3 l = u_toLight;
    float ndl = dot(n, l);
    float ndv = clamp(dot(n, v), 0.0, 1.0);
    // Faces turning away from the light shadow themselves in the map; the wrapped light must fade out
    // there smoothly instead of stepping at the terminator.
    float shadow = mix(1.0, shadowFactor(n), smoothstep(0.0, 0.25, ndl));

    // Cream scatters light past the terminator: wrapped diffuse, and a warm band where it turns away.
    const float wrap = 0.45;
    float diffuse = clamp((ndl + wrap) / (1.0 + wrap), 0.0, 1.0);
    float band = clamp(1.0 - abs(ndl + 0.05) * 2.2, 0.0, 1.0);
    vec3 warmth = band * band * vec3(0.30, 0.13, 0.07) * (albedo.rgb + 0.25);

    // A broad, soft highlight that grows a little towards grazing angles.
    vec3 h = normalize(l + v);
    float shininess = mix(8.0, 64.0, u_gloss);
    float fresnel = 0.6 + 0.4 * pow(1.0 - ndv, 3.0);
    // Wider lobes carry less peak energy, so a matte cream does not look chalky-white.
    float energy = (shininess + 8.0) / 40.0;
    float spec = pow(clamp(dot(n, h), 0.0, 1.0), shininess) * u_specular * energy * fresnel * smoothstep(-0.05, 0.25, ndl);

    // Wet sheen: the bright sky mirrored in the cream, strongest at grazing angles.
    vec3 r = reflect(-v, n);
    float sky = smoothstep(-0.1, 0.9, r.y);
    float schlick = 0.04 + 0.96 * pow(1.0 - ndv, 5.0);
    vec3 sheen = (u_ambient * 0.5 + u_lightColor * 0.35) * sky * schlick * u_gloss * (0.45 + 0.55 * shadow);

    // A gentle rim so the silhouette reads against the backdrop.
    float rim = pow(1.0 - ndv, 3.0) * 0.18;

    vec3 lit = albedo.rgb * (hemisphereAmbient(n) + u_lightColor * diffuse * shadow);
    lit += warmth * u_lightColor * (0.4 + 0.6 * shadow);
    lit += u_lightColor * spec * shadow + sheen;
    lit += rim * (u_ambient * 0.7 + albedo.rgb * 0.5);

    // Cream still short of the smoothed shell glints softly, so what is left to smooth shows.
    if (u_roughShell.z > 0.0) {
        float gap = min(u_roughShell.x - length(v_worldPos.xz), u_roughShell.y - v_worldPos.y);
        float rough = smoothstep(0.006, 0.035, gap) * u_roughShell.z;
        float glint = pow(clamp(dot(n, h), 0.0, 1.0), 5.0);
        lit = mix(lit, lit * 0.92 + u_lightColor * (0.12 + 0.45 * glint) * (0.5 + 0.5 * shadow), rough * 0.75);
    }
    fragColor = vec4(toDisplay(lit), albedo.a);
}
)";

// Texture colours are converted to linear here, while u_color is used as it comes. Pattern 2
// arrives as u_pattern 3, and int(3 - 0.5) gives 2 again; the half keeps a slightly inexact float
// from landing on the wrong pattern. With u_partPatterns the texture's alpha is data, not opacity,
// so the output alpha is taken from u_color alone. Part 0 is stored as 0.875: (1 - 0.875) * 8 is
// 1, less one is 0. An alpha of 1 gives -1, meaning no part. Emission is added after the shadow,
// so shade never dims it, but it still passes through toDisplay.
constexpr const char* kStandardFragment = R"(
uniform vec4 u_color;
uniform vec3 u_emission;
uniform sampler2D u_mainTex;
uniform float u_pattern;       // a piped cream's pattern, plus one; 0 for everything else
uniform float u_partPatterns;  // 1: the texture's alpha names the design's part, 1 - (part + 1) / 8

void main() {
    vec4 tex = texture(u_mainTex, v_uv);
    vec4 albedo = u_color * vec4(toLinear(tex.rgb), tex.a);
    if (u_pattern > 0.5 && u_marks > 0.5) {
        placeMarks();
        albedo = marked(albedo, int(u_pattern - 0.5));
    }
    if (u_partPatterns > 0.5) {
        albedo.a = u_color.a;
        if (u_marks > 0.5) {
            // A scored sponge: where each colour goes shows, faintly, that colour's pattern.
            placeMarks();
            int part = int(floor((1.0 - tex.a) * 8.0 + 0.5)) - 1;
            if (part >= 0) albedo.rgb = mix(albedo.rgb, marked(albedo, part).rgb, 0.45);
        }
    }
    vec3 n = surfaceNormal();
    vec3 v = normalize(u_cameraPos - v_worldPos);
    vec3 l = u_toLight;
    float ndl = dot(n, l);
    float shadow = mix(1.0, shadowFactor(n), smoothstep(0.0, 0.15, ndl));
    float diffuse = clamp((ndl + 0.1) / 1.1, 0.0, 1.0);
    vec3 h = normalize(l + v);
    float shininess = mix(8.0, 64.0, u_gloss);
    float spec = pow(clamp(dot(n, h), 0.0, 1.0), shininess) * u_specular * 0.5 * step(0.0, ndl);
    vec3 lit = albedo.rgb * (hemisphereAmbient(n) + u_lightColor * diffuse * shadow) + u_lightColor * spec * shadow;
    fragColor = vec4(toDisplay(lit + u_emission), albedo.a);
}
)";

// Writes colour times texture as it is, with no toLinear or toDisplay, so the same u_color looks
// different here than under a lit shader. It declares its own inputs and output and must not be
// joined to kFragmentInputs, which would declare them twice. Vertex colour is ignored.
constexpr const char* kUnlitFragment = R"(
precision highp float;
in vec3 v_worldPos;
in vec3 v_normal;
in vec4 v_color;
in vec2 v_uv;
layout(location = 0) out vec4 fragColor;
uniform vec4 u_color;
uniform sampler2D u_mainTex;
void main() {
    fragColor = u_color * texture(u_mainTex, v_uv);
}
)";

// Sprites also take the vertex colour (white when the mesh has none), as particles tint per quad.
constexpr const char* kSpriteFragment = R"(
precision highp float;
in vec3 v_worldPos;
in vec3 v_normal;
in vec4 v_color;
in vec2 v_uv;
layout(location = 0) out vec4 fragColor;
uniform vec4 u_color;
uniform sampler2D u_mainTex;
void main() {
    fragColor = u_color * texture(u_mainTex, v_uv) * v_color;
}
)";

// Uses position slot 0 like kMeshVertex, so the same mesh layout serves both passes. The depth it
// produces is what shadowFactor compares against, so u_shadowMatrix must describe the same light
// view and projection, remapped from -1..1 to 0..1; if the two drift apart, shadows shift or
// vanish.
constexpr const char* kShadowVertex = R"(
precision highp float;
layout(location = 0) in vec3 a_position;
uniform mat4 u_model;
uniform mat4 u_lightViewProjection;
void main() {
    gl_Position = u_lightViewProjection * u_model * vec4(a_position, 1.0);
}
)";

// Only depth is wanted, and the rasteriser supplies it, so main stays empty; GLES still needs a
// fragment shader to link a program. No texture is read and nothing is discarded, so a caster with
// transparent texels throws the shadow of its whole geometry.
constexpr const char* kShadowFragment = R"(
precision highp float;
void main() {}
)";

constexpr const char* kBackgroundVertex = R"(
precision highp float;
out vec2 v_pos;
void main() {
    // One triangle covering the viewport: (0,0), (2,0), (0,2).
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    v_pos = p;
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

// The two colours are blended and written without toDisplay, so they are taken as display values.
// The glow is centred at 0.6 of the height, since 0.6 * 0.75 is 0.45, and adds at most 0.035,
// about 9 of 255 steps. The dither moves a channel by no more than half a step either way.
constexpr const char* kBackgroundFragment = R"(
precision highp float;
in vec2 v_pos;
layout(location = 0) out vec4 fragColor;
uniform vec4 u_top;
uniform vec4 u_bottom;
void main() {
    float t = smoothstep(0.0, 1.0, v_pos.y);
    vec3 c = mix(u_bottom.rgb, u_top.rgb, t);
    // A faint glow behind the subject.
    float d = distance(v_pos * vec2(1.0, 0.75), vec2(0.5, 0.45));
    c += 0.035 * (1.0 - smoothstep(0.0, 0.6, d));
    // Dither: a slow gradient bands in 8 bits without it.
    float noise = fract(sin(dot(gl_FragCoord.xy, vec2(12.9898, 78.233))) * 43758.5453);
    c += (noise - 0.5) / 255.0;
    fragColor = vec4(c, 1.0);
}
)";

}  // namespace

// Matches the exact, case-sensitive name. On any other name, such as "cake" or an empty one, it
// returns false and leaves kind untouched, so a default set by the caller survives.
bool shaderKindFromName(std::string_view name, ShaderKind& kind) {
    if (name == "Standard") kind = ShaderKind::Standard;
    else if (name == "Cake") kind = ShaderKind::Cake;
    else if (name == "Unlit") kind = ShaderKind::Unlit;
    else if (name == "Sprite") kind = ShaderKind::Sprite;
    else return false;
    return true;
}

ShaderSource materialShader(ShaderKind kind) {
    // GLSL needs declarations before use, so the order is inputs, then the helpers that read them,
    // then the body with main. The first piece is made a std::string because two character
    // pointers cannot be added.
    const std::string lit = std::string(kFragmentInputs) + kLighting + kMarks;
    // There is no default case, so a compiler that checks switches over enums can warn when a new
    // kind is not handled here.
    switch (kind) {
        // Here the vertex colour carries cream weights, not a tint, so a mesh drawn with this kind
        // must be painted that way.
        case ShaderKind::Cake: return {kMeshVertex, lit + kCakeFragment};
        case ShaderKind::Standard: return {kMeshVertex, lit + kStandardFragment};
        case ShaderKind::Unlit: return {kMeshVertex, kUnlitFragment};
        case ShaderKind::Sprite: return {kMeshVertex, kSpriteFragment};
    }
    // Reached only by a value outside the enum; it still yields a complete pair that needs no
    // light or shadow uniforms.
    return {kMeshVertex, kUnlitFragment};
}

// One pair serves casters of every material kind, since only position matters to depth.
ShaderSource shadowShader() { return {kShadowVertex, kShadowFragment}; }
// Edge smoothing for a picture drawn without multisampling: where the luma changes sharply, blend a few
// texels along the edge (the usual fast approximate anti-aliasing, in its small form).
constexpr const char* kEdgeSmoothFragment = R"(
precision highp float;
in vec2 v_pos;
layout(location = 0) out vec4 fragColor;
uniform sampler2D u_mainTex;
uniform vec2 u_texel;
float luma(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }
vec3 at(vec2 uv) { return texture(u_mainTex, uv).rgb; }
void main() {
    vec2 uv = v_pos;
    vec3 m = at(uv);
    float lm = luma(m);
    float nw = luma(at(uv + vec2(-1.0, -1.0) * u_texel));
    float ne = luma(at(uv + vec2(1.0, -1.0) * u_texel));
    float sw = luma(at(uv + vec2(-1.0, 1.0) * u_texel));
    float se = luma(at(uv + vec2(1.0, 1.0) * u_texel));
    float lo = min(lm, min(min(nw, ne), min(sw, se)));
    float hi = max(lm, max(max(nw, ne), max(sw, se)));
    if (hi - lo < max(0.05, hi * 0.125)) {
        fragColor = vec4(m, 1.0);
        return;
    }
    vec2 dir = vec2(-((nw + ne) - (sw + se)), (nw + sw) - (ne + se));
    float reduce = max((nw + ne + sw + se) * 0.03125, 1.0 / 128.0);
    float scale = 1.0 / (min(abs(dir.x), abs(dir.y)) + reduce);
    dir = clamp(dir * scale, vec2(-8.0), vec2(8.0)) * u_texel;
    vec3 a = 0.5 * (at(uv + dir * (1.0 / 3.0 - 0.5)) + at(uv + dir * (2.0 / 3.0 - 0.5)));
    vec3 b = a * 0.5 + 0.25 * (at(uv - dir * 0.5) + at(uv + dir * 0.5));
    float lb = luma(b);
    fragColor = vec4((lb < lo || lb > hi) ? a : b, 1.0);
}
)";

ShaderSource backgroundShader() { return {kBackgroundVertex, kBackgroundFragment}; }
// Shares the background's triangle, whose v_pos becomes the picture's uv. With dark texels on one
// side of a horizontal edge (nw and ne 0, sw and se 1), dir is (2, 0), the scale is 1 / 0.0625 =
// 16, and 32 is clamped to 8 texels, so the taps lie along the edge at 1.33 and 4 texels to either
// side. The wider blend is dropped for the narrow one when its luma leaves the range of the
// neighbourhood, a sign that it reached across another edge. The source picture must not be the
// target being drawn into.
ShaderSource edgeSmoothShader() { return {kBackgroundVertex, kEdgeSmoothFragment}; }

}  // namespace engine

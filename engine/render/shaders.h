// The renderer's GLSL ES 3.00 programs (internal).
#pragma once

namespace rf::render::detail::shaders {

// Lit and unlit surfaces. Flat or smooth normals come from the mesh; the
// light is Lambert plus a soft sky/ground ambient, the sun's part dimmed
// where the shadow map says something stands between the surface and the
// sun, then distance fog.
// Surfaces of one mesh and material are drawn together, up to kBatch at a
// time, each instance with its own placement.
inline constexpr int kBatch = 32;

inline constexpr const char* kSurfaceVS = R"(#version 300 es
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUV;
uniform mat4 uViewProj;
uniform mat4 uModels[32];
uniform vec4 uTiling;
uniform mat4 uShadowMatrix;
uniform float uShadowOffset;
uniform vec3 uLightDir;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUV;
out vec3 vShadow;
void main() {
  mat4 model = uModels[gl_InstanceID];
  vec4 w = model * vec4(aPos, 1.0);
  vWorld = w.xyz;
  vNormal = transpose(inverse(mat3(model))) * aNormal;
  vUV = aUV * uTiling.xy + uTiling.zw;
  // Looked up a little off the surface along its normal (turned to the
  // sun: the sides of open meshes may face either way), so a face never
  // shadows itself (acne) and thin objects keep their contact shadow.
  vec3 n = normalize(vNormal);
  if (dot(n, uLightDir) > 0.0) n = -n;
  vShadow = (uShadowMatrix * vec4(w.xyz + n * uShadowOffset, 1.0)).xyz;
  gl_Position = uViewProj * w;
}
)";

inline constexpr const char* kSurfaceFS = R"(#version 300 es
precision highp float;
precision highp sampler2DShadow;
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUV;
in vec3 vShadow;
uniform vec4 uColor;
uniform sampler2D uTex;
uniform sampler2DShadow uShadowMap;
uniform vec4 uShadow;  // strength (0: off), texel size, fade start, fade end (metres)
uniform float uWorldTiling;
uniform float uEmission;
uniform int uLit;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbientSky;
uniform vec3 uAmbientGround;
uniform vec3 uCamPos;
uniform vec3 uFog;
uniform vec3 uFogColor;
out vec4 fragColor;
// How much of the sun reaches this point: four filtered taps of the shadow
// map (each a 2 x 2 comparison blend) in a rotated square, soft edges.
float sunLight() {
  if (uShadow.x <= 0.0) return 1.0;
  vec3 p = vShadow;
  if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
  float t = uShadow.y;
  float lit = texture(uShadowMap, vec3(p.xy + vec2(-1.5, -0.5) * t, p.z)) +
              texture(uShadowMap, vec3(p.xy + vec2(0.5, -1.5) * t, p.z)) +
              texture(uShadowMap, vec3(p.xy + vec2(-0.5, 1.5) * t, p.z)) +
              texture(uShadowMap, vec3(p.xy + vec2(1.5, 0.5) * t, p.z));
  float fade = clamp((distance(vWorld, uCamPos) - uShadow.z) / (uShadow.w - uShadow.z), 0.0, 1.0);
  return 1.0 - uShadow.x * (1.0 - lit * 0.25) * (1.0 - fade);
}
void main() {
  vec3 n = normalize(vNormal);
  if (!gl_FrontFacing) n = -n;
  vec2 uv = vUV;
  if (uWorldTiling > 0.0) {
    vec3 a = abs(n);
    uv = (a.x >= a.y && a.x >= a.z) ? vWorld.zy : (a.y >= a.z ? vWorld.xz : vWorld.xy);
    uv *= uWorldTiling;
  }
  vec4 base = uColor * texture(uTex, uv);
  vec3 c = base.rgb;
  if (uLit == 1) {
    float ndl = max(dot(n, -uLightDir), 0.0);
    vec3 ambient = mix(uAmbientGround, uAmbientSky, n.y * 0.5 + 0.5);
    vec3 light = ambient + uLightColor * (ndl * (ndl > 0.0 ? sunLight() : 1.0));
    c = base.rgb * mix(light, vec3(1.0), uEmission);
    if (uFog.z > 0.5) {
      float f = clamp((distance(vWorld, uCamPos) - uFog.x) / (uFog.y - uFog.x), 0.0, 1.0);
      c = mix(c, uFogColor, f * f);
    }
  }
  fragColor = vec4(c, base.a);
}
)";

// The shadow map: depth only, from the sun.
inline constexpr const char* kShadowVS = R"(#version 300 es
layout(location = 0) in vec3 aPos;
uniform mat4 uViewProj;
uniform mat4 uModels[32];
void main() {
  gl_Position = uViewProj * (uModels[gl_InstanceID] * vec4(aPos, 1.0));
}
)";

inline constexpr const char* kShadowFS = R"(#version 300 es
precision mediump float;
void main() {}
)";

// The sky: one triangle over the viewport; the view ray's height picks the
// gradient colour, plus a sun glow and a dither that hides banding.
inline constexpr const char* kSkyVS = R"(#version 300 es
out vec2 vNdc;
void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
  vNdc = p;
  gl_Position = vec4(p, 1.0, 1.0);
}
)";

inline constexpr const char* kSkyFS = R"(#version 300 es
precision highp float;
in vec2 vNdc;
uniform mat4 uInvViewProj;
uniform vec3 uHorizon;
uniform vec3 uZenith;
uniform vec3 uGround;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
out vec4 fragColor;
void main() {
  vec4 a = uInvViewProj * vec4(vNdc, -1.0, 1.0);
  vec4 b = uInvViewProj * vec4(vNdc, 1.0, 1.0);
  vec3 d = normalize(b.xyz / b.w - a.xyz / a.w);
  float h = d.y;
  // Curves with a finite slope at the horizon, so no seam shows there.
  vec3 c = h >= 0.0 ? mix(uHorizon, uZenith, (1.0 - exp(-h * 3.0)) / (1.0 - exp(-3.0)))
                    : mix(uHorizon, uGround, 1.0 - exp(h * 10.0));
  // The sun: a disc with a soft rim, a tight glow and a wide haze.
  float s = max(dot(d, -uSunDir), 0.0);
  float disc = smoothstep(0.99955, 0.99975, s);
  c = mix(c, uSunColor * 1.1 + vec3(0.25), disc * step(0.0, h + 0.02));
  c += uSunColor * (pow(s, 600.0) * 0.35 + pow(s, 12.0) * 0.14);
  float noise = fract(sin(dot(gl_FragCoord.xy, vec2(12.9898, 78.233))) * 43758.5453);
  fragColor = vec4(c + (noise - 0.5) / 255.0, 1.0);
}
)";

// A quad over the viewport with explicit texture coordinates. Mode 1 is the
// reflective floor's blend of the reflection image.
inline constexpr const char* kQuadVS = R"(#version 300 es
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUV;
out vec2 vUV;
void main() {
  vUV = aUV;
  gl_Position = vec4(aPos * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Mode 1 ignores both uColor and the texture's own alpha: the clamped uFactor becomes the output
// alpha, so the strength of the mix depends on the blend state set for the draw. Any other mode
// multiplies texture and tint, alpha included.
inline constexpr const char* kQuadFS = R"(#version 300 es
precision highp float;
in vec2 vUV;
uniform sampler2D uTex;
uniform vec4 uColor;
uniform int uMode;
uniform float uFactor;
out vec4 fragColor;
void main() {
  vec4 t = texture(uTex, vUV);
  if (uMode == 1) fragColor = vec4(t.rgb, clamp(uFactor, 0.0, 1.0));
  else fragColor = uColor * t;
}
)";

// Billboard particles, one instance per particle.
inline constexpr const char* kParticleVS = R"(#version 300 es
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 aPosSize;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProj;
uniform vec3 uCamRight;
uniform vec3 uCamUp;
out vec2 vCorner;
out vec4 vColor;
void main() {
  vec3 w = aPosSize.xyz + (uCamRight * aCorner.x + uCamUp * aCorner.y) * aPosSize.w;
  vCorner = aCorner * 2.0;
  vColor = aColor;
  gl_Position = uViewProj * vec4(w, 1.0);
}
)";

// The sprite is a soft disc computed without a texture: full alpha up to r=0.35, fading to nothing
// at r=1, which is half a particle size from the centre. At r=0.675, the middle of the fade, half
// of the alpha is left. The discard threshold is about one 8-bit step, so fragments too faint to
// show write nothing.
inline constexpr const char* kParticleFS = R"(#version 300 es
precision highp float;
in vec2 vCorner;
in vec4 vColor;
out vec4 fragColor;
void main() {
  float r = length(vCorner);
  float a = vColor.a * (1.0 - smoothstep(0.35, 1.0, r));
  if (a < 0.004) discard;
  fragColor = vec4(vColor.rgb, a);
}
)";

}  // namespace rf::render::detail::shaders

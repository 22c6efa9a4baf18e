#include "controls/renderer/Shaders.h"

namespace vexa::gltext {

// GLSL 1.20 runs on every desktop OpenGL from 2.1 on, compatibility or not.
const char* const kVertexShader = R"(#version 120
attribute vec3 position;
attribute vec3 normal;
uniform mat4 modelView;
uniform mat4 projection;
uniform mat3 normalMatrix;
varying vec3 eyeNormal;
varying vec3 eyePosition;
void main() {
    vec4 p = modelView * vec4(position, 1.0);
    eyePosition = p.xyz;
    eyeNormal = normalMatrix * normal;
    gl_Position = projection * p;
}
)";

// Ambient, diffuse and a white specular highlight (Blinn-Phong) from a light that stands above,
// to the left of and a little in front of the viewer: front faces are bright with a gentle fall
// across them, upper and left walls mid, the others dark but never black.
//
// Written for a software renderer, where every pixel's arithmetic is CPU time: the highlight's
// power of 64 is six squarings, not pow() (which llvmpipe makes of a logarithm and an
// exponential); the highlight is chosen, not branched to; and the colour is not clamped, as
// writing it to the 8-bit buffer does that.
const char* const kFragmentShader = R"(#version 120
uniform vec3 color;
uniform vec3 lightPosition;
varying vec3 eyeNormal;
varying vec3 eyePosition;
void main() {
    vec3 n = normalize(eyeNormal);
    vec3 toEye = normalize(-eyePosition);
    vec3 toLight = normalize(lightPosition - eyePosition);
    float diffuse = max(dot(n, toLight), 0.0);
    float s = max(dot(n, normalize(toLight + toEye)), 0.0);
    s *= s;
    s *= s;
    s *= s;
    s *= s;
    s *= s;
    s *= s;
    float specular = diffuse > 0.0 ? s : 0.0;
    gl_FragColor = vec4(color * (0.25 + 0.75 * diffuse) + vec3(0.45 * specular), 1.0);
}
)";

}  // namespace vexa::gltext

#pragma once
// The shaders of the text: per-pixel lighting from one fixed light in eye space.

namespace vexa::gltext {

extern const char* const kVertexShader;
extern const char* const kFragmentShader;

}  // namespace vexa::gltext

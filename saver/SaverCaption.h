#pragma once
// The saver window's title, by which a second saver start finds the first one. The window and
// the single-instance guard both take it from here: the guard works only while the two agree.

namespace vexa {

inline constexpr const char* kSaverCaption = "Palomir Vexa Main";

}  // namespace vexa

#pragma once
// The X resources of a test display (what xrdb -merge leaves on the root): Qt reads Xft.dpi
// there for its scale.
#include <string>

namespace vexa::test {

// Replaces the resources with text ("Xft.dpi:\t192\n"); whether the server took them.
bool SetXResources(const std::string& display, const std::string& text);

}  // namespace vexa::test

#pragma once
// The 3D text control as its callers see it: a set of properties, each get giving back the value
// last put. Any get or put may fail with a vexa::Failure; the callers decide what that means.
#include <cstddef>
#include <cstdint>
#include <string>

namespace vexa {

class TextRenderer {
public:
    virtual ~TextRenderer() = default;

    // Place along the viewing axis; more negative is farther away and smaller.
    virtual double getDepth() = 0;
    virtual void putDepth(double value) = 0;
    // Degrees, never wrapped; any finite value is accepted.
    virtual double getAngleX() = 0;
    virtual void putAngleX(double value) = 0;
    virtual double getAngleY() = 0;
    virtual void putAngleY(double value) = 0;
    virtual double getAngleZ() = 0;
    virtual void putAngleZ(double value) = 0;
    // Colours are 0x00BBGGRR.
    virtual std::int32_t getBackColor() = 0;
    virtual void putBackColor(std::int32_t value) = 0;
    virtual std::int32_t getColor() = 0;
    virtual void putColor(std::int32_t value) = 0;
    // One to three lines separated by a single carriage return.
    virtual std::string getText() = 0;
    virtual void putText(const std::string& value) = 0;
    // How large the mesh of a text would be: the points of its letters' outlines at the finest
    // chords the control draws with, whatever its size. Building a mesh costs about half a
    // microsecond a point on this project's machines, so callers that must not hold up a frame
    // keep their texts small by it. Measures only: nothing is put, kept or drawn. A text that
    // putText would refuse is refused here the same way.
    virtual std::size_t meshPoints(const std::string& text) = 0;
    virtual bool getSetupFlag() = 0;
    virtual void putSetupFlag(bool value) = 0;

    // Container properties: place and size in twips inside the parent window.
    virtual float getHeight() = 0;
    virtual void putHeight(float twips) = 0;
    virtual float getWidth() = 0;
    virtual void putWidth(float twips) = 0;
    virtual float getLeft() = 0;
    virtual void putLeft(float twips) = 0;
    virtual float getTop() = 0;
    virtual void putTop(float twips) = 0;
    // 0 brings the control to the front of its siblings, 1 sends it to the back.
    virtual void ZOrder(std::int16_t position) = 0;
    virtual bool getVisible() = 0;
    virtual void putVisible(bool value) = 0;
};

}  // namespace vexa

#pragma once
// The two outside controls in memory: the text control keeps what was last put and records every
// put in order; the resolution control switches the fake display.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/ControlFactory.h"
#include "platform/ResolutionChanger.h"
#include "platform/TextRenderer.h"
#include "platform/fake/CallLog.h"
#include "platform/fake/FakeServices.h"

namespace vexa::fake {

class FakeControlFactory;

class FakeTextRenderer : public TextRenderer {
public:
    FakeTextRenderer(FakeControlFactory& factory, CallLog& log, RendererKind kind,
                     double nearestDepth, WindowId parent, TextReach reach);
    ~FakeTextRenderer() override;

    double getDepth() override;
    void putDepth(double value) override;
    double getAngleX() override;
    void putAngleX(double value) override;
    double getAngleY() override;
    void putAngleY(double value) override;
    double getAngleZ() override;
    void putAngleZ(double value) override;
    std::int32_t getBackColor() override;
    void putBackColor(std::int32_t value) override;
    std::int32_t getColor() override;
    void putColor(std::int32_t value) override;
    std::string getText() override;
    void putText(const std::string& value) override;
    // The mesh of the real control's saver font, roughly: kPointsPerCharacter for every letter
    // (blanks and line breaks have none), or what meshPointsOf says for a text a test names.
    std::size_t meshPoints(const std::string& text) override;
    bool getSetupFlag() override;
    void putSetupFlag(bool value) override;
    float getHeight() override;
    void putHeight(float twips) override;
    float getWidth() override;
    void putWidth(float twips) override;
    float getLeft() override;
    void putLeft(float twips) override;
    float getTop() override;
    void putTop(float twips) override;
    void ZOrder(std::int16_t position) override;
    bool getVisible() override;
    void putVisible(bool value) override;

    RendererKind kind;
    double nearestDepth;  // as the caller gave it
    WindowId parent;
    TextReach reach;
    // What the control holds now.
    double depth = 0, angleX = 0, angleY = 0, angleZ = 0;
    std::int32_t backColor = 0, color = 0;
    std::string text;
    bool setupFlag = true;
    float height = 0, width = 0, left = 0, top = 0;
    std::int16_t zOrder = 0;
    bool visible = false;
    // About what a lower-case letter of the saver's font makes at the finest chords.
    static constexpr std::size_t kPointsPerCharacter = 50;
    std::map<std::string, std::size_t> meshPointsOf;
    // Every put (and ZOrder), in order: property name and the value as passed; nothing is kept
    // while the call log's recording is off. (The call log keeps them too, in its order.)
    struct Put {
        std::string name;
        CallValue value;
    };
    std::vector<Put> puts;
    std::vector<std::string> putNames() const;

    // What the control showed, one picture for all puts since the last one, as the real control
    // draws them: before a pause, or at the end of an event pass. Only while visible.
    struct Picture {
        std::uint64_t atMs = 0;        // virtual time
        std::size_t pausesBefore = 0;  // sleeps the clock had begun before it
        double depth = 0, angleX = 0, angleY = 0, angleZ = 0;
        std::string text;
        std::int32_t color = 0;
    };
    std::vector<Picture> pictures;
    bool pictureAsked = false;
    void showPicture(std::uint64_t atMs, std::size_t pausesBefore);

private:
    template <typename T>
    void record(const std::string& name, const T& value);
    // The display's, which the real control takes from the primary screen.
    double twipsPerPixel() const;
    FakeControlFactory& factory_;
    CallLog& log_;
};

class FakeResolutionChanger : public ResolutionChanger {
public:
    FakeResolutionChanger(FakeControlFactory& factory, CallLog& log, FakeDisplay& display);
    ~FakeResolutionChanger() override;
    std::int32_t CurrentWidth() override;
    std::int32_t CurrentHeight() override;
    void ChangeResolution(std::int32_t width, std::int32_t height) override;

private:
    FakeControlFactory& factory_;
    CallLog& log_;
    FakeDisplay& display_;
};

class FakeControlFactory : public ControlFactory {
public:
    FakeControlFactory(CallLog& log, FakeDisplay& display) : log_(log), display_(display) {}
    std::unique_ptr<TextRenderer> createTextRenderer(RendererKind kind, double nearestDepth,
                                                     TextParent parent, TextReach reach) override;
    std::unique_ptr<ResolutionChanger> createResolutionChanger() override;

    // The controls alive now, or nullptr.
    FakeTextRenderer* renderer = nullptr;
    FakeResolutionChanger* resChanger = nullptr;
    // Modes the display can show; empty accepts any positive size.
    std::set<std::pair<std::int32_t, std::int32_t>> modes;
    // Modes the display lists but refuses to switch to, keeping its own (as Xwayland does).
    std::set<std::pair<std::int32_t, std::int32_t>> refusedModes;
    // Every ChangeResolution, in order.
    std::vector<std::pair<std::int32_t, std::int32_t>> changes;
    std::size_t renderersCreated = 0;
    // The live text control shows what it was asked to show (see FakeTextRenderer::pictures).
    void showPictures(std::uint64_t atMs, std::size_t pausesBefore);

private:
    friend class FakeTextRenderer;
    friend class FakeResolutionChanger;
    CallLog& log_;
    FakeDisplay& display_;
};

}  // namespace vexa::fake

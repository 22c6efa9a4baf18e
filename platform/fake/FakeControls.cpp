/*
 * Stands in for the text and resolution controls in memory, so that tests can read back what a
 * program did to them. Puts on the text control go through one recording step, which logs the call
 * and may throw a planned failure before the new value is stored. A put also asks for a picture,
 * taken later when the factory passes on a showPictures call. The factory holds plain pointers to
 * the newest controls while callers own them, so the factory, log and display must outlive the
 * controls.
 */
#include "platform/fake/FakeControls.h"

#include <sstream>
#include <type_traits>

#include "core/Failure.h"
#include "platform/ControlRules.h"

namespace vexa::fake {
namespace {

template <typename T>
std::string AsText(const T& v) {
    std::ostringstream s;
    // 17 significant digits let a double be read back exactly, at the price of texts such as
    // 0.10000000000000001 for 0.1. A bool comes out as 1 or 0.
    s.precision(17);
    s << v;
    return s.str();
}

template <typename T>
CallValue AsValue(const T& v) {
    // bool must be picked out before the integral test, which it would also pass and so be kept as
    // a 64-bit number instead of a flag.
    if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, std::string>) {
        return v;
    } else if constexpr (std::is_integral_v<T>) {
        return static_cast<std::int64_t>(v);
    } else {
        return static_cast<double>(v);
    }
}

}  // namespace

FakeTextRenderer::FakeTextRenderer(FakeControlFactory& factory, CallLog& log, RendererKind k,
                                   double nearest, WindowId p, TextReach r)
    : kind(k),
      nearestDepth(nearest),
      parent(p),
      reach(std::move(r)),
      factory_(factory),
      log_(log) {}

FakeTextRenderer::~FakeTextRenderer() {
    // A replacement may be created before the old control is destroyed; the test keeps the old one
    // from clearing the pointer to the new one.
    if (factory_.renderer == this) factory_.renderer = nullptr;
}

void FakeTextRenderer::showPicture(std::uint64_t atMs, std::size_t pausesBefore) {
    // While hidden the request stays pending, so puts made before the control becomes visible
    // still yield one picture afterwards.
    if (!pictureAsked || !visible) return;
    pictureAsked = false;
    if (!log_.recording) return;
    // The values are matched by position, so their order must follow the fields of Picture.
    pictures.push_back({atMs, pausesBefore, depth, angleX, angleY, angleZ, text, color});
}

template <typename T>
void FakeTextRenderer::record(const std::string& name, const T& value) {
    // Set before the log call, which may throw: a put with a planned failure still asks for a
    // picture, one showing the old value.
    pictureAsked = true;
    // With the log's recording off (long virtual runs) the puts are not kept either; planned
    // failures still apply.
    if (!log_.recording) {
        log_.call("renderer.put" + name);
        return;
    }
    // When this throws, the put is missing from puts although the log has its entry.
    log_.call("renderer.put" + name, AsText(value), AsValue(value));
    puts.push_back({name, AsValue(value)});
}

double FakeTextRenderer::twipsPerPixel() const { return factory_.display_.twipsPerPixel; }

std::vector<std::string> FakeTextRenderer::putNames() const {
    std::vector<std::string> names;
    for (const auto& p : puts) names.push_back(p.name);
    return names;
}

// The check comes first, so a value it throws on is neither logged nor stored. The field is
// assigned last, so a planned failure leaves the old value for the next get. Gets are logged too
// and can be made to fail, for example as renderer.getDepth.
#define VEXA_FAKE_PROPERTY(Name, field, Type, check) \
    Type FakeTextRenderer::get##Name() {             \
        log_.call("renderer.get" #Name);             \
        return field;                                \
    }                                                \
    void FakeTextRenderer::put##Name(Type value) {   \
        check;                                       \
        record(#Name, value);                        \
        field = value;                               \
    }

VEXA_FAKE_PROPERTY(Depth, depth, double, CheckNumber(value, "Depth"))
VEXA_FAKE_PROPERTY(AngleX, angleX, double, CheckNumber(value, "AngleX"))
VEXA_FAKE_PROPERTY(AngleY, angleY, double, CheckNumber(value, "AngleY"))
VEXA_FAKE_PROPERTY(AngleZ, angleZ, double, CheckNumber(value, "AngleZ"))
VEXA_FAKE_PROPERTY(BackColor, backColor, std::int32_t, (void)0)
VEXA_FAKE_PROPERTY(Color, color, std::int32_t, (void)0)
VEXA_FAKE_PROPERTY(SetupFlag, setupFlag, bool, (void)0)
VEXA_FAKE_PROPERTY(Height, height, float, CheckTwips(value, "Height", true, twipsPerPixel()))
VEXA_FAKE_PROPERTY(Width, width, float, CheckTwips(value, "Width", true, twipsPerPixel()))
VEXA_FAKE_PROPERTY(Left, left, float, CheckTwips(value, "Left", false, twipsPerPixel()))
VEXA_FAKE_PROPERTY(Top, top, float, CheckTwips(value, "Top", false, twipsPerPixel()))
VEXA_FAKE_PROPERTY(Visible, visible, bool, (void)0)
#undef VEXA_FAKE_PROPERTY

std::string FakeTextRenderer::getText() {
    log_.call("renderer.getText");
    return text;
}

void FakeTextRenderer::putText(const std::string& value) {
    CheckText(value);
    record("Text", value);
    text = value;
}

std::size_t FakeTextRenderer::meshPoints(const std::string& value) {
    CheckText(value);
    log_.call("renderer.meshPoints");
    auto it = meshPointsOf.find(value);
    if (it != meshPointsOf.end()) return it->second;
    // Letters, counted once each however many bytes they take; line breaks and blanks have no
    // outline.
    std::size_t letters = 0;
    // UTF-8 continuation bytes have the top bits 10 and are skipped: "é" is the bytes C3 A9 and
    // counts once, so "é b" has 2 letters and gives 100 points.
    for (const char c : value)
        if (c != '\r' && c != ' ' && (static_cast<unsigned char>(c) & 0xC0) != 0x80) ++letters;
    return letters * kPointsPerCharacter;
}

void FakeTextRenderer::ZOrder(std::int16_t position) {
    CheckZOrder(position);
    record("ZOrder", position);
    zOrder = position;
}

FakeResolutionChanger::FakeResolutionChanger(FakeControlFactory& factory, CallLog& log,
                                             FakeDisplay& display)
    : factory_(factory), log_(log), display_(display) {}

FakeResolutionChanger::~FakeResolutionChanger() {
    if (factory_.resChanger == this) factory_.resChanger = nullptr;
}

std::int32_t FakeResolutionChanger::CurrentWidth() {
    log_.call("reschanger.CurrentWidth");
    return display_.widthPixels;
}

std::int32_t FakeResolutionChanger::CurrentHeight() {
    log_.call("reschanger.CurrentHeight");
    return display_.heightPixels;
}

void FakeResolutionChanger::ChangeResolution(std::int32_t width, std::int32_t height) {
    log_.call("reschanger.ChangeResolution", std::to_string(width) + "x" + std::to_string(height));
    // An empty modes set lifts only the list check; a zero or negative size is refused regardless.
    if (width <= 0 || height <= 0 ||
        (!factory_.modes.empty() && !factory_.modes.count({width, height})))
        throw Failure(FailureKind::Resolution, "the display cannot show " + std::to_string(width) +
                                                   "x" + std::to_string(height));
    if (factory_.refusedModes.count({width, height}))
        throw Failure(FailureKind::ModeRefused, "the screen cannot become " +
                                                    std::to_string(width) + "x" +
                                                    std::to_string(height) + " (X error 8)");
    // Reached only by changes that succeed, so refused sizes never appear in changes and the
    // display keeps its size. The display is shared by reference, so CurrentWidth and
    // CurrentHeight report the new size from here on.
    factory_.changes.emplace_back(width, height);
    display_.widthPixels = width;
    display_.heightPixels = height;
}

std::unique_ptr<TextRenderer> FakeControlFactory::createTextRenderer(RendererKind kind,
                                                                     double nearestDepth,
                                                                     TextParent parent,
                                                                     TextReach reach) {
    log_.call("controls.createTextRenderer", kind == RendererKind::Saver ? "saver" : "preview");
    // Runs after the log entry but before anything is built, so a throw here leaves renderer and
    // renderersCreated untouched.
    CheckNearestDepth(nearestDepth);
    auto r = std::make_unique<FakeTextRenderer>(*this, log_, kind, nearestDepth, parent.window,
                                                std::move(reach));
    renderer = r.get();
    ++renderersCreated;
    return r;
}

void FakeControlFactory::showPictures(std::uint64_t atMs, std::size_t pausesBefore) {
    if (renderer) renderer->showPicture(atMs, pausesBefore);
}

std::unique_ptr<ResolutionChanger> FakeControlFactory::createResolutionChanger() {
    log_.call("controls.createResolutionChanger");
    auto r = std::make_unique<FakeResolutionChanger>(*this, log_, display_);
    resChanger = r.get();
    return r;
}

}  // namespace vexa::fake

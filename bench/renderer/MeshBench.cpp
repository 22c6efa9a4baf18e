// Building the mesh of each message in the saver's font, from the text to the last vertex, at
// the finest chords (a 4K screen) and at the steps the control picks for the saver's picture on
// a 1024x768 screen and for the preview's; and of the largest message of a user's that the saver
// accepts (theme/OwnMessages.h), which must build within a picture's time (2 ms here).
#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include "controls/renderer/DesignFont.h"
#include "controls/renderer/TextMesh.h"
#include "theme/MessageFile.h"
#include "theme/Messages.h"
#include "theme/OwnMessages.h"

namespace {

// args: message, flatness in millionths of an em
void BuildMessageMesh(benchmark::State& state) {
    const auto n = static_cast<std::int16_t>(state.range(0));
    const double flatness = static_cast<double>(state.range(1)) * 1e-6;
    const QString text = QString::fromStdString(vexa::theme::MessageText(n));
    const QFont font = vexa::gltext::MakeFont(vexa::gltext::DesignFont(vexa::RendererKind::Saver));
    std::size_t vertices = 0;
    for (auto _ : state) {
        vexa::gltext::TextMesh mesh = vexa::gltext::BuildTextMesh(text, font, flatness);
        vertices = mesh.vertices.size();
        benchmark::DoNotOptimize(mesh.vertices.data());
    }
    state.counters["triangles"] = static_cast<double>(vertices / 3);
    state.SetLabel(QString(text).replace(QChar('\r'), QChar('/')).toStdString());
}
BENCHMARK(BuildMessageMesh)
    ->ArgsProduct({benchmark::CreateDenseRange(1, vexa::theme::kMessageCount, 1),
                   {500, 1000, 8000}})
    ->ArgNames({"message", "flatness_micro_em"})
    ->Unit(benchmark::kMillisecond);

// Three lines of the same length, taken in turn from fill, as long as the message's outlines stay
// within what the saver accepts at the finest chords.
QString LargestAcceptedMessage(const QString& fill, const QFont& font) {
    const std::size_t lines = vexa::theme::kMaxMessageLines;
    QString text;
    for (qsizetype length = 1;; ++length) {
        const QString letters =
            fill.repeated(length * static_cast<qsizetype>(lines) / fill.size() + 1);
        QString next;
        for (std::size_t k = 0; k < lines; ++k) {
            if (k > 0) next += '\r';
            next += letters.mid(static_cast<qsizetype>(k) * length, length);
        }
        if (vexa::gltext::OutlinePoints(next, font) > vexa::theme::kMaxMessageMeshPoints)
            return text;
        text = next;
    }
}

// args: which fill (0 words, 1 the heaviest letter), flatness in millionths of an em
void BuildLargestAcceptedMessageMesh(benchmark::State& state) {
    const QFont font = vexa::gltext::MakeFont(vexa::gltext::DesignFont(vexa::RendererKind::Saver));
    const QString fill =
        state.range(0) == 0 ? QStringLiteral("Gone for lunch, back at two. ") : "@";
    const QString text = LargestAcceptedMessage(fill, font);
    const double flatness = static_cast<double>(state.range(1)) * 1e-6;
    std::size_t vertices = 0;
    for (auto _ : state) {
        vexa::gltext::TextMesh mesh = vexa::gltext::BuildTextMesh(text, font, flatness);
        vertices = mesh.vertices.size();
        benchmark::DoNotOptimize(mesh.vertices.data());
    }
    state.counters["points"] = static_cast<double>(vexa::gltext::OutlinePoints(text, font));
    state.counters["triangles"] = static_cast<double>(vertices / 3);
    state.counters["characters"] = static_cast<double>(text.size() - 2);
    state.SetLabel(QString(text).replace(QChar('\r'), QChar('/')).toStdString());
}
BENCHMARK(BuildLargestAcceptedMessageMesh)
    ->ArgsProduct({{0, 1}, {500, 1000, 8000}})
    ->ArgNames({"fill", "flatness_micro_em"})
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// Building the mesh of each message in the saver's font, from the text to the last vertex, at
// the finest chords (a 4K screen) and at the steps the control picks for the saver's picture on
// a 1024x768 screen and for the preview's.
#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include "controls/renderer/DesignFont.h"
#include "controls/renderer/TextMesh.h"
#include "theme/Messages.h"

namespace {

// args: message, flatness in millionths of an em
void BuildMessageMesh(benchmark::State& state) {
    const auto n = static_cast<std::int16_t>(state.range(0));
    const double flatness = static_cast<double>(state.range(1)) * 1e-6;
    const QString text = QString::fromStdString(vexa::Theme::MessageText(n));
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
    ->ArgsProduct({benchmark::CreateDenseRange(1, vexa::Theme::kMessageCount, 1),
                   {500, 1000, 8000}})
    ->ArgNames({"message", "flatness_micro_em"})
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

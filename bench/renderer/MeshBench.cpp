// Building the mesh of each message in the saver's font, from the text to the last vertex.
#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include "controls/renderer/DesignFont.h"
#include "controls/renderer/TextMesh.h"
#include "theme/Messages.h"

namespace {

void BuildMessageMesh(benchmark::State& state) {
    const auto n = static_cast<std::int16_t>(state.range(0));
    const QString text = QString::fromStdString(vexa::Theme::MessageText(n));
    const QFont font = vexa::gltext::MakeFont(vexa::gltext::DesignFont(vexa::RendererKind::Saver));
    std::size_t vertices = 0;
    for (auto _ : state) {
        vexa::gltext::TextMesh mesh = vexa::gltext::BuildTextMesh(text, font);
        vertices = mesh.vertices.size();
        benchmark::DoNotOptimize(mesh.vertices.data());
    }
    state.counters["triangles"] = static_cast<double>(vertices / 3);
    state.SetLabel(QString(text).replace(QChar('\r'), QChar('/')).toStdString());
}
BENCHMARK(BuildMessageMesh)->DenseRange(1, vexa::Theme::kMessageCount)->Unit(benchmark::kMillisecond);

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

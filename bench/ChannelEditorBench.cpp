#include "X32Kit/console/X32Console.h"
#include "X32Kit/model/ProcessingState.h"
#include "X32UI/controls/Theme.h"
#include "X32UI/views/ChannelEditorView.h"
#include "X32UI/views/editor/EQGraph.h"
#include "x32sim/X32Sim.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPointingDevice>
#include <QScrollArea>
#include <QUuid>

#include <cmath>
#include <vector>

using namespace x32;

namespace {

// The graph's width in the editor: the panel less the column's and the card's padding.
constexpr int graphWidth = ui::ChannelEditorView::panelWidth - 2 * 10 - 2 * 10;

std::vector<float> sampleSpectrum() {
    std::vector<float> s;
    for (int i = 0; i < EQMath::rtaBins; ++i)
        s.push_back(float(-30 - 25 * std::abs(i - 35) / 60.0 + 6 * std::sin(i * 0.7)));
    return s;
}

// A suggestion touching every band of a channel.
ui::EQGraph::Values samplePreview() {
    ui::EQGraph::Values v;
    const auto bands = Processing::bands(StripKind::channel);
    const float gains[] = {4, -3, 2.5f, -6};
    for (int i = 0; i < bands.size(); ++i) {
        v.insert(bands[i].type.key, i == 0 ? 1 : 2);
        v.insert(bands[i].gain.key, bands[i].gain.wire(gains[i % 4]));
        v.insert(bands[i].q.key, bands[i].q.wire(1.4f));
    }
    return v;
}

// One full redraw of an editor-width graph: grid, spectrum, live curve with the low cut, the
// dashed preview curve and the band points, into an image like the window's backing store.
void BM_EQGraphRedraw(benchmark::State& state) {
    ProcessingState proc;
    proc.set(Processing::eqOn().key, 1);
    proc.set(Processing::lowCutOn().key, 1);
    ui::EQGraph graph(proc, StripKind::channel, {});
    graph.resize(graphWidth, ui::EQGraph::graphHeight);
    if (state.range(0)) {
        graph.setSpectrum(sampleSpectrum());
        graph.setPreview(samplePreview());
    }
    QImage image(graph.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(ui::Theme::strip());
        QPainter p(&image);
        graph.render(&p, QPoint(), QRegion(), QWidget::DrawChildren);
        p.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_EQGraphRedraw)
    ->ArgName("preview_and_spectrum")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond);

void sendMouse(QWidget* widget, QEvent::Type type, QPointF pos) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons buttons =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
    QMouseEvent event(type, pos, widget->mapToGlobal(pos), button, buttons, Qt::NoModifier,
                      QPointingDevice::primaryPointingDevice());
    QApplication::sendEvent(widget, &event);
}

class PaintCounter : public QObject {
public:
    explicit PaintCounter(long& paints)
        : m_paints(paints) {}

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++m_paints;
        return false;
    }

private:
    long& m_paints;
};

bool waitFor(const std::function<bool()>& done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// One drag event on a band point of a channel's editor on a connected (simulated) console: the
// graph turns the move into new frequency and gain values, the console stores and queues them,
// every control of the panel redraws from the state, and the window repaints what changed. The
// figure is the GUI thread's CPU time per event.
void BM_EQGraphDragEvent(benchmark::State& state) {
    SimOptions options;
    options.port = 0;
    X32Sim sim(options);
    if (!sim.start()) return state.SkipWithError("simulator did not start");
    X32Console console(QUuid::createUuid(), QStringLiteral("Sim"), QStringLiteral("127.0.0.1"),
                       sim.port(), false, false);
    console.connect();
    if (!waitFor([&] { return console.state().isOnline() && !console.isSyncing(); }, 10000))
        return state.SkipWithError("console did not connect");
    StripState& strip = *console.channels()[0];
    ui::ChannelEditorView editor(strip, console, nullptr, true, {});
    editor.resize(ui::ChannelEditorView::panelWidth, 900);
    editor.show();
    if (!waitFor([&] { return strip.processing().isLoaded(); }, 10000))
        return state.SkipWithError("processing not read");
    console.setProcessing(strip, Processing::eqOn(), 1);
    console.setProcessing(strip, Processing::band(3, 4).type, 2);
    QApplication::processEvents();

    ui::EQGraph* graph = editor.eqGraph();
    // The graph on screen, as it is while the user drags it.
    editor.scrollArea()->ensureWidgetVisible(graph, 0, 0);
    QApplication::processEvents();
    const QPointF point = graph->graphGeometry().point(2, graph->liveValue());
    sendMouse(graph, QEvent::MouseButtonPress, point);
    sendMouse(graph, QEvent::MouseMove, point + QPointF(1, 1));
    QApplication::processEvents();
    long changes = 0;
    QObject::connect(&strip.processing(), &ProcessingState::valuesChanged, [&] { ++changes; });
    long paints = 0;
    PaintCounter counter(paints);
    graph->installEventFilter(&counter);
    int i = 0;
    for (auto _ : state) {
        // Back and forth, so that every event changes frequency and gain.
        const qreal d = (i++ % 2) ? 12 : -12;
        sendMouse(graph, QEvent::MouseMove, point + QPointF(d, d));
        QApplication::processEvents();
    }
    state.counters["values_changed_per_event"] = double(changes) / double(i);
    state.counters["graph_paints_per_event"] = double(paints) / double(i);
    sendMouse(graph, QEvent::MouseButtonRelease, point);
    console.disconnect();
}
BENCHMARK(BM_EQGraphDragEvent)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv) {
    // Widgets need an application; without a display they draw offscreen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

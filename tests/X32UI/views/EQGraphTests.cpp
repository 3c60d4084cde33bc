#include "X32UI/views/editor/EQGraph.h"

#include "X32Kit/console/ConsoleRig.h"
#include "X32Kit/model/ProcessingState.h"
#include "X32UI/WidgetTestSupport.h"
#include "X32UI/controls/Theme.h"
#include "X32UI/views/ChannelEditorView.h"
#include "support/DemoConsole.h"

#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>

using namespace x32;
using namespace Qt::Literals::StringLiterals;
using namespace x32::ui;
using x32::test::colorDistance;
using x32::test::sendMouse;

namespace {

constexpr qreal W = 352;
constexpr qreal H = EQGraph::graphHeight;

// Stored values of a strip, defaults for the rest.
struct Values {
    QHash<QString, float> stored;
    EQMath::ValueOf of() const {
        return [this](const ProcParam& p) { return stored.value(p.key, p.defaultValue); };
    }
    void set(const ProcParam& p, float v) { stored.insert(p.key, v); }
    void setReal(const ProcParam& p, float real) { stored.insert(p.key, p.wire(real)); }
};

std::vector<QPointF> points(const QPainterPath& path) {
    std::vector<QPointF> out;
    for (int i = 0; i < path.elementCount(); ++i)
        out.emplace_back(path.elementAt(i).x, path.elementAt(i).y);
    return out;
}

} // namespace

TEST(EQGraphGeometry, Mapping) {
    const EQGraph::Geometry g(QSizeF(W, H), StripKind::channel);
    EXPECT_NEAR(g.x(20), 0, 1e-9);
    EXPECT_NEAR(g.x(20000), W, 1e-9);
    EXPECT_NEAR(g.x(632.455532), W / 2, 1e-6);
    EXPECT_DOUBLE_EQ(g.frequency(-10), 20);
    EXPECT_DOUBLE_EQ(g.frequency(W + 10), 20000);
    EXPECT_NEAR(g.frequency(W / 2), 632.455532, 1e-5);
    EXPECT_DOUBLE_EQ(g.y(0), H / 2);
    EXPECT_DOUBLE_EQ(g.y(18), 8);
    EXPECT_DOUBLE_EQ(g.y(-18), H - 8);
    EXPECT_DOUBLE_EQ(g.gain(8), 18);
    EXPECT_DOUBLE_EQ(g.gain(H / 2), 0);
}

TEST(EQGraphGeometry, CurvePoints) {
    Values v;
    for (qreal width : {3.0, 4.0, 5.0, 352.0}) {
        SCOPED_TRACE(width);
        const auto pts =
            points(EQGraph::Geometry(QSizeF(width, H), StripKind::channel).curve(v.of()));
        const int n = std::max(2, int(width / 2));
        ASSERT_EQ(int(pts.size()), n + 1);
        EXPECT_DOUBLE_EQ(pts.front().x(), 0);
        EXPECT_DOUBLE_EQ(pts.back().x(), width);
    }
    EXPECT_TRUE(EQGraph::Geometry(QSizeF(qQNaN(), H), StripKind::channel).curve(v.of()).isEmpty());
    EXPECT_TRUE(EQGraph::Geometry(QSizeF(qInf(), H), StripKind::channel).curve(v.of()).isEmpty());

    // Flat at 0 dB with the EQ off and no low cut; the low cut still shows with the EQ off; a
    // deep cut stays within 2 px outside the graph.
    v.set(Processing::eqOn(), 0);
    v.set(Processing::lowCutOn(), 0);
    for (const QPointF& p :
         points(EQGraph::Geometry(QSizeF(W, H), StripKind::channel).curve(v.of())))
        EXPECT_NEAR(p.y(), H / 2, 1e-6);
    v.set(Processing::lowCutOn(), 1);
    v.setReal(Processing::lowCutFreq(), 200);
    const auto cut = points(EQGraph::Geometry(QSizeF(W, H), StripKind::channel).curve(v.of()));
    EXPECT_DOUBLE_EQ(cut.front().y(), H + 2);
    EXPECT_NEAR(cut.back().y(), H / 2, 0.5);
}

TEST(EQGraphGeometry, Grab) {
    const EQGraph::Geometry g(QSizeF(W, H), StripKind::channel);
    Values v;
    for (int n = 1; n <= 4; ++n)
        v.set(Processing::band(n, 4).type, 2);
    const QPointF p1 = g.point(0, v.of());
    EXPECT_EQ(g.grab(p1 + QPointF(16, 0), v.of()), 0);
    EXPECT_EQ(g.grab(p1 + QPointF(0, -16), v.of()), 0);
    EXPECT_EQ(g.grab(p1 + QPointF(16.1, 0), v.of()), std::nullopt);
    EXPECT_EQ(g.grab(p1 + QPointF(-11.4, -11.4), v.of()), std::nullopt); // 16.12 px away

    // Two bands at the same place: the earlier one wins, also when pressed between two points.
    v.stored.insert(
        Processing::band(2, 4).freq.key,
        v.stored.value(Processing::band(1, 4).freq.key, Processing::band(1, 4).freq.defaultValue));
    EXPECT_EQ(g.grab(p1, v.of()), 0);
    v.setReal(Processing::band(3, 4).freq, 1000);
    v.setReal(Processing::band(4, 4).freq, 1800);
    const QPointF a = g.point(2, v.of());
    const QPointF b = g.point(3, v.of());
    ASSERT_LT(b.x() - a.x(), 32);
    EXPECT_EQ(g.grab((a + b) / 2, v.of()), 2);
}

TEST(EQGraphGeometry, DragQuantizesAndLimits) {
    const EQGraph::Geometry g(QSizeF(W, H), StripKind::channel);
    Values v;
    const Processing::Band band = Processing::band(2, 4);
    v.set(band.type, 2);
    const QPointF p = g.point(1, v.of());
    const auto keys = [](const std::vector<EQGraph::Edit>& edits) {
        QStringList out;
        for (const auto& e : edits)
            out << e.param.key;
        return out;
    };
    // Where it stands, and within a quantization step of it: nothing.
    EXPECT_TRUE(g.drag(1, p, v.of()).empty());
    EXPECT_TRUE(g.drag(1, p + QPointF(0.2, 0.2), v.of()).empty());

    // To the top: +15 dB, not +18.
    auto top = g.drag(1, QPointF(p.x(), 0), v.of());
    ASSERT_EQ(keys(top), QStringList{band.gain.key});
    EXPECT_FLOAT_EQ(band.gain.real(top[0].value), 15);
    auto bottom = g.drag(1, QPointF(p.x(), H + 40), v.of());
    EXPECT_FLOAT_EQ(band.gain.real(bottom[0].value), -15);

    // Past the edges: 20 Hz and 20 kHz.
    auto left = g.drag(1, QPointF(-40, p.y()), v.of());
    ASSERT_EQ(keys(left), QStringList{band.freq.key});
    EXPECT_FLOAT_EQ(left[0].value, 0);
    EXPECT_NEAR(band.freq.real(left[0].value), 20, 1e-3);
    auto right = g.drag(1, QPointF(W + 40, p.y()), v.of());
    EXPECT_FLOAT_EQ(right[0].value, 1);
    EXPECT_NEAR(band.freq.real(right[0].value), 20000, 0.1);

    // A quantized value every time.
    for (const auto& e : g.drag(1, p + QPointF(37.3, -21.7), v.of()))
        EXPECT_EQ(e.value, e.param.quantize(e.value));

    // Cuts and unknown types move in frequency only; their point sits at 0 dB.
    for (float type : {0.0f, 5.0f, 7.0f, float(qQNaN())}) {
        SCOPED_TRACE(type);
        v.set(band.type, type);
        v.setReal(band.gain, 9);
        EXPECT_DOUBLE_EQ(g.point(1, v.of()).y(), H / 2);
        EXPECT_EQ(keys(g.drag(1, QPointF(p.x() + 30, 0), v.of())), QStringList{band.freq.key});
    }
    EXPECT_TRUE(g.drag(9, p, v.of()).empty());
    EXPECT_TRUE(g.drag(-1, p, v.of()).empty());
}

TEST(EQGraphGeometry, SpectrumPeakSitsAtPlus12) {
    const EQGraph::Geometry g(QSizeF(W, H), StripKind::channel);
    const auto flat = points(g.spectrum(std::vector<float>(100, -90.0f)));
    ASSERT_EQ(flat.size(), 100u + 3u); // start, bins, corner, close
    for (std::size_t i = 1; i <= 100; ++i)
        EXPECT_DOUBLE_EQ(flat[i].y(), g.y(12));
    EXPECT_DOUBLE_EQ(flat.front().y(), H);

    std::vector<float> s(100, -20.0f);
    s[50] = 10;  // the peak
    s[10] = -30; // 40 dB below: clipped to the bottom edge
    s[20] = -20; // 30 dB below: −18 dB on the scale
    const auto shaped = points(g.spectrum(s));
    EXPECT_DOUBLE_EQ(shaped[1 + 50].y(), g.y(12));
    EXPECT_DOUBLE_EQ(shaped[1 + 10].y(), H);
    EXPECT_DOUBLE_EQ(shaped[1 + 20].y(), H - 8);
    EXPECT_NEAR(shaped[1 + 99].x(), W, 1e-9);
    EXPECT_TRUE(g.spectrum({}).isEmpty());
}

// A graph on the strip of a simulated console.
struct GraphRig : x32::test::ConsoleRig {
    StripState* strip = nullptr;
    std::unique_ptr<EQGraph> graph;

    void open(StripState& s) {
        strip = &s;
        graph = std::make_unique<EQGraph>(
            s.processing(), s.kind(),
            [this](const ProcParam& p, float v) { console->setProcessing(*strip, p, v); });
        graph->resize(int(W), int(H));
    }
    void store(const ProcParam& p, float v) { console->setProcessing(*strip, p, v); }
    QString address(const ProcParam& p) const {
        return strip->paths().base + QLatin1Char('/') + p.key;
    }
    void drag(QPointF from, std::initializer_list<QPointF> to) {
        sendMouse(graph.get(), QEvent::MouseButtonPress, from);
        for (QPointF p : to)
            sendMouse(graph.get(), QEvent::MouseMove, p);
        sendMouse(graph.get(), QEvent::MouseButtonRelease, std::data(to)[to.size() - 1]);
    }
};

TEST(EQGraph, DragSendsToTheConsole) {
    GraphRig rig;
    rig.connectAndSync();
    rig.open(rig.ch(3));
    const Processing::Band band = Processing::band(3, 4);
    rig.store(band.type, 2);
    rig.store(band.gain, 0.5f);
    rig.store(Processing::eqOn(), 1);
    ASSERT_TRUE(x32::test::waitUntil([&] { return !rig.writes(rig.address(band.gain)).empty(); }));
    rig.sim.clearReceived();
    const auto value = rig.graph->liveValue();
    const QPointF p = rig.graph->graphGeometry().point(2, value);

    // Grabbed 10 px off centre: the offset is kept, so the point follows without a jump.
    const QPointF press = p + QPointF(6, 8);
    rig.drag(press, {press + QPointF(0, -1), press + QPointF(0, -67.0 * 6 / 18)});
    EXPECT_EQ(rig.graph->dragging(), std::nullopt);
    EXPECT_FLOAT_EQ(band.gain.real(rig.strip->processing().value(band.gain)), 6);
    EXPECT_TRUE(
        x32::test::waitUntil([&] { return !rig.writes(rig.address(band.gain)).empty(); }, 3000));
    // Sideways by 0 px: the frequency stays, nothing is sent for it.
    EXPECT_TRUE(rig.writes(rig.address(band.freq)).empty());

    // Pressed away from every point: the whole gesture is ignored.
    rig.sim.clearReceived();
    const QPointF empty(4, 4);
    rig.drag(empty, {empty + QPointF(2, 2), p, p + QPointF(30, -30)});
    x32::test::spin(100);
    EXPECT_TRUE(rig.writes(rig.address(band.gain)).empty());
    EXPECT_TRUE(rig.writes(rig.address(band.freq)).empty());

    // A Low Cut band dragged up changes only its frequency.
    const Processing::Band first = Processing::band(1, 4);
    rig.store(first.type, 0);
    const QPointF q = rig.graph->graphGeometry().point(0, value);
    rig.sim.clearReceived();
    rig.drag(q, {q + QPointF(1, -1), q + QPointF(20, -50)});
    EXPECT_TRUE(x32::test::waitUntil([&] { return !rig.writes(rig.address(first.freq)).empty(); }));
    x32::test::spin(60);
    EXPECT_TRUE(rig.writes(rig.address(first.gain)).empty());
}

namespace {

QImage render(EQGraph& graph) {
    QImage image(graph.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Theme::strip());
    QPainter p(&image);
    graph.render(&p, QPoint(), QRegion(), QWidget::DrawChildren);
    p.end();
    return image;
}

int countNear(const QImage& image, const QRect& area, const QColor& color, int tolerance) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += colorDistance(image.pixelColor(x, y), color) <= tolerance;
    return n;
}

} // namespace

TEST(EQGraph, Drawing) {
    const auto console = DemoConsole::make();
    StripState& strip = *console->fxReturns()[0]; // no low cut: a flat response when flat
    ProcessingState& proc = strip.processing();
    EQGraph graph(proc, strip.kind(), {});
    graph.resize(int(W), int(H));
    const auto bands = Processing::bands(strip.kind());
    for (const auto& b : bands) {
        proc.set(b.type.key, 2);
        proc.set(b.gain.key, 0.5f);
    }
    proc.set(Processing::eqOn().key, 1);
    const EQGraph::Geometry g = graph.graphGeometry();
    const int midY = int(H / 2);
    // A column of the 0 dB line away from every point.
    const int x = int(std::round(g.x(1300)));
    for (int i = 0; i < bands.size(); ++i)
        ASSERT_GT(std::abs(g.point(i, graph.liveValue()).x() - x), 12);

    const auto curveColor = [&](const QImage& image) {
        // The 2-px curve on the 0 dB line covers the pixel row just above or at the middle.
        QColor best = image.pixelColor(x, midY);
        for (int y = midY - 1; y <= midY; ++y)
            if (image.pixelColor(x, y).lightness() > best.lightness())
                best = image.pixelColor(x, y);
        return best;
    };
    QImage on = render(graph);
    EXPECT_LE(colorDistance(curveColor(on), Theme::sends()), 40);
    proc.set(Processing::eqOn().key, 0);
    QImage off = render(graph);
    EXPECT_GT(colorDistance(curveColor(off), Theme::sends()), 60);
    EXPECT_LT(std::abs(curveColor(off).red() - curveColor(off).blue()), 6); // grey

    // Points: full colour when on, faint when off (sampled beside the number).
    const QPointF p1 = g.point(0, graph.liveValue());
    const QPoint sample = (p1 + QPointF(-4, -4)).toPoint();
    proc.set(Processing::eqOn().key, 1);
    on = render(graph);
    EXPECT_LE(colorDistance(on.pixelColor(sample), EQGraph::bandColor(1)), 12);
    proc.set(Processing::eqOn().key, 0);
    off = render(graph);
    const QColor faint = off.pixelColor(sample);
    EXPECT_GT(colorDistance(faint, EQGraph::bandColor(1)), 60);
    EXPECT_GT(faint.red(), faint.blue() + 20); // still orange-ish
    proc.set(Processing::eqOn().key, 1);

    // A preview curve is drawn dashed in the preview colour; without one there is none.
    const Processing::Band b2 = bands[1];
    const QRect span(int(g.x(1000)) - 60, int(g.y(12)) - 14, 120, 28);
    EXPECT_EQ(countNear(render(graph), span, EQGraph::previewColor(), 40), 0);
    EQGraph::Values preview{
        {b2.freq.key, b2.freq.wire(1000)}, {b2.gain.key, b2.gain.wire(12)}, {b2.type.key, 2}};
    graph.setPreview(preview);
    QImage withPreview = render(graph);
    EXPECT_GT(countNear(withPreview, span, EQGraph::previewColor(), 40), 20);
    // Dashed: along the flat stretch of the preview at 0 dB there are gaps.
    int runs = 0;
    bool inDash = false;
    for (int px = int(g.x(20)) + 2; px < int(g.x(200)); ++px) {
        bool here = false;
        for (int py = midY - 2; py <= midY + 1; ++py)
            here |= colorDistance(withPreview.pixelColor(px, py), EQGraph::previewColor()) <= 50;
        if (here && !inDash) ++runs;
        inDash = here;
    }
    EXPECT_GE(runs, 4);
    graph.setPreview(std::nullopt);

    // The spectrum: a light area up to +12 dB for a flat −90 dB spectrum.
    graph.setSpectrum(std::vector<float>(100, -90.0f));
    const QImage spectrum = render(graph);
    const QColor inside = spectrum.pixelColor(x, int(g.y(12)) + 6);
    const QColor outside = spectrum.pixelColor(x, int(g.y(12)) - 6);
    EXPECT_GT(inside.lightness(), outside.lightness() + 8);
}

TEST(EQGraph, Renderings) {
    const auto console = DemoConsole::make();
    StripState& strip = *console->channels()[0];
    ProcessingState& proc = strip.processing();
    proc.set(Processing::eqOn().key, 1);
    proc.set(Processing::lowCutOn().key, 1);
    EQGraph graph(proc, strip.kind(), {});
    graph.resize(int(W), int(H));
    std::vector<float> spectrum;
    for (int i = 0; i < EQMath::rtaBins; ++i)
        spectrum.push_back(float(-30 - 25 * std::abs(i - 35) / 60.0 + 6 * std::sin(i * 0.7)));
    graph.setSpectrum(spectrum);
    const auto bands = Processing::bands(strip.kind());
    EQGraph::Values preview{{bands[0].type.key, 1},
                            {bands[0].gain.key, bands[0].gain.wire(4)},
                            {bands[2].gain.key, bands[2].gain.wire(-6)},
                            {bands[3].type.key, 4},
                            {bands[3].gain.key, bands[3].gain.wire(3)}};
    graph.setPreview(preview);
    x32::test::saveRendering(render(graph), u"EQGraph-spectrum-preview"_s);
    proc.set(Processing::eqOn().key, 0);
    graph.setPreview(std::nullopt);
    x32::test::saveRendering(render(graph), u"EQGraph-off"_s);
}

// Dragging a gate or trim slider changes the strip's values as often as an EQ drag does; only
// what the curve is drawn from repaints the graph.
TEST(EQGraph, RepaintsOnlyForWhatItDraws) {
    const auto console = DemoConsole::make();
    StripState& strip = *console->channels()[0];
    ProcessingState& proc = strip.processing();
    proc.set(Processing::eqOn().key, 1);
    EQGraph graph(proc, strip.kind(), {});
    graph.resize(int(W), int(H));
    graph.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&graph));
    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            paints += e->type() == QEvent::Paint;
            return false;
        }
    } counter;
    graph.installEventFilter(&counter);
    const auto bands = Processing::bands(strip.kind());
    const struct {
        const ProcParam& param;
        float value;
        bool repaints;
    } rows[] = {
        {Processing::gateThreshold(), 0.3f, false},
        {Processing::trim(), 0.7f, false},
        {bands[1].gain, 0.8f, true},
        {Processing::lowCutFreq(), 0.4f, true},
        {Processing::eqOn(), 0.0f, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.param.key.toStdString());
        counter.paints = 0;
        proc.set(row.param.key, row.value);
        QCoreApplication::processEvents();
        EXPECT_EQ(counter.paints > 0, row.repaints);
    }
}

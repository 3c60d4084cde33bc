#include "X32UI/controls/Symbols.h"

#include "X32UI/controls/Theme.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>

namespace x32::ui::Symbols {

namespace {

// Each symbol name the screens use, and the Material Icons codepoint drawn for it.
struct Entry {
    const char* name;
    char16_t codepoint;
};
constexpr Entry table[] = {
    {"antenna.radiowaves.left.and.right", 0xe1e2}, // wifi_tethering
    {"arrow.clockwise", 0xe5d5},                   // refresh
    {"cable.connector", 0xefe6},                   // cable
    {"checkmark", 0xe5ca},                         // check
    {"checkmark.circle.fill", 0xe86c},             // check_circle
    {"dot.radiowaves.left.and.right", 0xe51e},     // sensors
    {"exclamationmark.triangle", 0xf083},          // warning_amber
    {"exclamationmark.triangle.fill", 0xe002},     // warning
    {"headphones", 0xf01f},                        // headphones
    {"link", 0xe157},                              // link
    {"link.circle", 0xe16f},                       // link_off
    {"link.circle.fill", 0xe157},                  // link
    {"macwindow.on.rectangle", 0xe89e},            // open_in_new
    {"plus", 0xe145},                              // add
    {"rectangle.stack", 0xe53b},                   // layers
    {"slider.vertical.3", 0xe429},                 // tune
    {"wand.and.stars", 0xe663},                    // auto_fix_high
    {"xmark", 0xe5cd},                             // close
};

QString family() {
    static const QString name = [] {
        const int id =
            QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/MaterialIcons-Regular.ttf"));
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        return families.isEmpty() ? QString() : families.first();
    }();
    return name;
}

// Paints the symbol at whatever size the icon is asked for, so it stays sharp at every scale.
class SymbolEngine final : public QIconEngine {
public:
    SymbolEngine(QString name, QColor color)
        : m_name(std::move(name))
        , m_color(std::move(color)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        const QColor c = mode == QIcon::Disabled ? Theme::withOpacity(m_color, 0.35) : m_color;
        Symbols::paint(*painter, rect, m_name, c, rect.height());
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return scaledPixmap(size, mode, state, 1.0);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override {
        QPixmap pm(size * scale);
        pm.setDevicePixelRatio(scale);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        paint(&p, QRect(QPoint(), size), mode, state);
        return pm;
    }
    QIconEngine* clone() const override { return new SymbolEngine(m_name, m_color); }

private:
    QString m_name;
    QColor m_color;
};

} // namespace

QString glyph(const QString& name) {
    static const QHash<QString, QString> glyphs = [] {
        QHash<QString, QString> h;
        for (const Entry& e : table)
            h.insert(QString::fromLatin1(e.name), QString(QChar(e.codepoint)));
        return h;
    }();
    return glyphs.value(name);
}

QFont font(qreal pixels, const QPaintDevice* device) {
    QFont f = Theme::sized(QFont(family()), pixels, QFont::Normal, device);
    f.setStyleStrategy(QFont::NoFontMerging);
    return f;
}

void paint(QPainter& painter, const QRectF& rect, const QString& name, const QColor& color,
           qreal pixels) {
    const QString g = glyph(name);
    if (g.isEmpty()) return;
    painter.save();
    painter.setFont(font(pixels, painter.device()));
    painter.setPen(color);
    painter.drawText(rect, Qt::AlignCenter, g);
    painter.restore();
}

QIcon icon(const QString& name, const QColor& color) {
    return QIcon(new SymbolEngine(name, color));
}

} // namespace x32::ui::Symbols

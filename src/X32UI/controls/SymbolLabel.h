#pragma once

#include <QColor>
#include <QLabel>
#include <QString>

namespace x32::ui {

// A symbol of the symbol font on its own, as a label: one named symbol ("link",
// "exclamationmark.triangle", …) at a size in pixels and in one colour. An unknown name shows
// nothing. Screen readers never read its glyph out (it means nothing as text).
class SymbolLabel : public QLabel {
    Q_OBJECT
public:
    SymbolLabel(const QString& name, const QColor& color, qreal pixels, QWidget* parent = nullptr);

    const QString& symbol() const { return m_symbol; }
    // Another symbol, or the same one in another colour.
    void set(const QString& name, const QColor& color);

private:
    QString m_symbol;
};

} // namespace x32::ui

#include "X32UI/controls/SymbolLabel.h"

#include "X32UI/controls/Symbols.h"
#include "X32UI/controls/Theme.h"

namespace x32::ui {

SymbolLabel::SymbolLabel(const QString& name, const QColor& color, qreal pixels, QWidget* parent)
    : QLabel(parent) {
    setFont(Symbols::font(pixels, this));
    set(name, color);
}

void SymbolLabel::set(const QString& name, const QColor& color) {
    m_symbol = name;
    setText(Symbols::glyph(name));
    Theme::setTextColor(this, color);
}

} // namespace x32::ui

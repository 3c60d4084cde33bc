#include "X32Kit/model/StripState.h"

#include <QThread>

namespace x32 {

template <class T>
void StripState::assign(T& field, const T& value, void (StripState::*changed)()) {
    Q_ASSERT(QThread::currentThread() == thread());
    field = value;
    emit(this->*changed)();
}

StripState::StripState(StripKind kind, int index, QObject* parent)
    : QObject(parent)
    , m_kind(kind)
    , m_index(index)
    , m_paths(kind, index)
    , m_id(identifier(kind) + QLatin1Char('-') + QString::number(index))
    , m_meter(kind == StripKind::main) {}

QString StripState::displayName() const {
    for (QChar c : m_name)
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t')) return m_name;
    return defaultName(m_kind, m_index);
}

QString StripState::label() const {
    return shortLabel(m_kind, m_index);
}

void StripState::setName(const QString& name) {
    assign(m_name, name, &StripState::nameChanged);
}

void StripState::setColor(int color) {
    assign(m_color, color, &StripState::colorChanged);
}

void StripState::setFader(float fader) {
    assign(m_fader, fader, &StripState::faderChanged);
}

void StripState::setOn(bool on) {
    assign(m_on, on, &StripState::onChanged);
}

void StripState::setPan(float pan) {
    assign(m_pan, pan, &StripState::panChanged);
}

void StripState::setSolo(bool solo) {
    assign(m_solo, solo, &StripState::soloChanged);
}

void StripState::setSends(const Sends& sends) {
    assign(m_sends, sends, &StripState::sendsChanged);
}

void StripState::setSend(int bus, float level) {
    Q_ASSERT(QThread::currentThread() == thread());
    if (bus < 1 || bus > busCount) return;
    m_sends[static_cast<std::size_t>(bus - 1)] = level;
    emit sendsChanged();
}

} // namespace x32

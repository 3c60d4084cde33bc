#include "X32Kit/model/ProcessingState.h"

#include <QThread>

namespace x32 {

ProcessingState::ProcessingState(QObject* parent)
    : QObject(parent) {}

float ProcessingState::value(const ProcParam& param) const {
    const auto it = m_values.constFind(param.key);
    return it != m_values.cend() ? it.value() : param.defaultValue;
}

void ProcessingState::set(const QString& key, float value) {
    Q_ASSERT(QThread::currentThread() == thread());
    // Compare through the const side so that an unchanged value never detaches a shared copy.
    const auto it = m_values.constFind(key);
    if (it == m_values.cend() || !(it.value() == value)) {
        m_values.insert(key, value);
        emit valuesChanged();
    }
    if (!m_isLoaded) {
        m_isLoaded = true;
        emit isLoadedChanged();
    }
}

void ProcessingState::setHeadamp(std::optional<int> headamp) {
    Q_ASSERT(QThread::currentThread() == thread());
    m_headamp = headamp;
    emit headampChanged();
}

} // namespace x32

#pragma once

#include "X32Kit/model/ProcParam.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <optional>

namespace x32 {

// One strip's processing values in wire form, keyed by ProcParam::key.
//
// Main thread only. Values are re-read from the console periodically, so set() announces nothing
// for an unchanged value and the editor does not redraw. Storing a value under a key that is
// already present does not allocate.
class ProcessingState : public QObject {
    Q_OBJECT
    Q_PROPERTY(QHash<QString, float> values READ values NOTIFY valuesChanged)
    Q_PROPERTY(std::optional<int> headamp READ headamp WRITE setHeadamp NOTIFY headampChanged)
    Q_PROPERTY(bool isLoaded READ isLoaded NOTIFY isLoadedChanged)

public:
    explicit ProcessingState(QObject* parent = nullptr);

    // Only values the console reported or the application wrote are present.
    const QHash<QString, float>& values() const { return m_values; }
    // The console headamp that feeds this strip, once the connection has learned it.
    std::optional<int> headamp() const { return m_headamp; }
    // True once any processing value has been stored; never goes back.
    bool isLoaded() const { return m_isLoaded; }

    // The stored wire value, or the parameter's default when none is stored.
    float value(const ProcParam& param) const;
    bool isOn(const ProcParam& param) const { return value(param) >= 0.5f; }

    // Stores a value, announcing valuesChanged only when it differs from the stored one (a NaN
    // never equals anything), and marks the state loaded.
    void set(const QString& key, float value);
    // Announces every assignment.
    void setHeadamp(std::optional<int> headamp);

signals:
    void valuesChanged();
    void headampChanged();
    void isLoadedChanged();

private:
    QHash<QString, float> m_values;
    std::optional<int> m_headamp;
    bool m_isLoaded = false;
};

} // namespace x32

#pragma once

#include <QString>
#include <QStringView>

namespace x32 {

// The console's OSC addresses that belong to no strip, formatted in one place for the connection
// and the console simulator alike.
namespace ConsoleAddresses {

// "/-ha/00/index" for channel 1 … "/-ha/31/index" for channel 32: the headamp feeding it.
QString headampIndex(int channel);
// "/headamp/000/gain" … "/headamp/127/phantom".
QString headamp(int index, QStringView leaf);
// "/-show/showfile/scene/000/name" … "/-show/showfile/scene/099/name".
QString sceneName(int slot);
// "/config/mute/1" … "/config/mute/6".
QString muteGroup(int group);

const QString& sceneCurrent(); // "/-show/prepos/current"
const QString& selection();    // "/-stat/selidx"
const QString& xinfo();        // "/xinfo"
const QString& info();         // "/info"
const QString& xremote();      // "/xremote"
const QString& meters0();      // "/meters/0": channels to matrices
const QString& meters2();      // "/meters/2": main and mono among others
const QString& meters15();     // "/meters/15": the analyser

} // namespace ConsoleAddresses

} // namespace x32

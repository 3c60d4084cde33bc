// What a screen reader finds on the mixer screen and in the channel editor, read through Qt's
// accessibility interfaces of the real widgets (no accessibility bus needed).
#include "X32UI/controls/Accessibility.h"

#include "X32Kit/console/X32Console.h"
#include "X32Kit/model/Processing.h"
#include "X32Kit/model/StripState.h"
#include "X32UI/views/ChannelEditorView.h"
#include "X32UI/views/ConsoleView.h"

#include <QAccessible>
#include <QTest>
#include <QUuid>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace x32;
using namespace x32::ui;

namespace {

// Every object of the accessibility tree below (and including) `root`.
std::vector<QAccessibleInterface*> walk(QAccessibleInterface* root) {
    std::vector<QAccessibleInterface*> all{root};
    for (std::size_t i = 0; i < all.size(); ++i)
        for (int c = 0; c < all[i]->childCount(); ++c)
            if (QAccessibleInterface* child = all[i]->child(c)) all.push_back(child);
    return all;
}

QAccessibleInterface* named(const std::vector<QAccessibleInterface*>& all, const QString& name) {
    for (QAccessibleInterface* i : all)
        if (i->text(QAccessible::Name) == name) return i;
    return nullptr;
}

QString valueText(QAccessibleInterface* i) {
    return i ? i->text(QAccessible::Value) : QString();
}

double currentValue(QAccessibleInterface* i) {
    return i && i->valueInterface() ? i->valueInterface()->currentValue().toDouble() : -1;
}

// A symbol font's private-use glyph read out as a name means the control has none.
bool isSpeakable(const QString& name) {
    if (name.trimmed().isEmpty()) return false;
    for (QChar c : name)
        if (c.unicode() >= 0xE000 && c.unicode() <= 0xF8FF) return false;
    return true;
}

struct Mixer {
    X32Console console{QUuid::createUuid(),
                       QStringLiteral("Stage"),
                       QStringLiteral("127.0.0.1"),
                       10023,
                       false,
                       false};
    std::unique_ptr<ConsoleView> view;

    Mixer() {
        installAccessibleInterfaces();
        StripState& kick = ch(1);
        kick.setName(QStringLiteral("Kick"));
        kick.setFader(0.74f); // −0.4 dB
        kick.setSolo(true);
        view = std::make_unique<ConsoleView>(console, true, nullptr);
        view->resize(1500, 860);
        view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    }
    StripState& ch(int n) const { return *console.channels()[std::size_t(n - 1)]; }
    std::vector<QAccessibleInterface*> tree() const {
        return walk(QAccessible::queryAccessibleInterface(view.get()));
    }
};

} // namespace

TEST(Accessibility, MixerHasNamedSlidersMetersAndButtons) {
    Mixer mixer;
    const auto all = mixer.tree();

    int faders = 0, pans = 0, meters = 0;
    for (QAccessibleInterface* i : all) {
        const QString name = i->text(QAccessible::Name);
        // Nothing reads out a symbol font's glyph.
        EXPECT_TRUE(name.trimmed().isEmpty() || i->state().invisible || isSpeakable(name))
            << "read out: " << name.toStdString();
        if (i->role() == QAccessible::Slider) {
            EXPECT_TRUE(isSpeakable(name));
            EXPECT_FALSE(valueText(i).isEmpty()) << name.toStdString();
            ASSERT_NE(i->valueInterface(), nullptr) << name.toStdString();
            faders += name.endsWith(QLatin1String(" fader"));
            pans += name.endsWith(QLatin1String(" pan"));
        } else if (i->role() == QAccessible::ProgressBar) {
            EXPECT_TRUE(name.endsWith(QLatin1String(" meter"))) << name.toStdString();
            EXPECT_TRUE(i->state().readOnly);
            ++meters;
        } else if (i->role() == QAccessible::Button || i->role() == QAccessible::RadioButton ||
                   i->role() == QAccessible::CheckBox) {
            EXPECT_TRUE(isSpeakable(name)) << "a button named \"" << name.toStdString() << "\"";
        }
    }
    // Every strip of the console: 80 faders; all but the DCAs have a meter; channels, aux
    // inputs, FX returns, buses and main have a pan.
    EXPECT_EQ(faders, 80);
    EXPECT_EQ(meters, 72);
    EXPECT_EQ(pans, 32 + 8 + 8 + 16 + 1);

    QAccessibleInterface* fader = named(all, QStringLiteral("Ch 01 Kick fader"));
    ASSERT_NE(fader, nullptr);
    EXPECT_EQ(valueText(fader), QStringLiteral("\u22120.4 dB"));
    EXPECT_NEAR(currentValue(fader), 0.74, 1e-6);
    // An unnamed strip goes by its number alone.
    EXPECT_NE(named(all, QStringLiteral("Ch 02 fader")), nullptr);
    EXPECT_EQ(valueText(named(all, QStringLiteral("Ch 01 Kick pan"))), QStringLiteral("C"));
    EXPECT_NE(named(all, QStringLiteral("Main LR fader")), nullptr);
    EXPECT_NE(named(all, QStringLiteral("Main LR meter")), nullptr);
    EXPECT_NE(named(all, QStringLiteral("Mute group 1")), nullptr);
    EXPECT_NE(named(all, QStringLiteral("Wave")), nullptr);
}

TEST(Accessibility, SoloAndMuteSayWhetherTheyAreOn) {
    Mixer mixer;
    const auto all = mixer.tree();
    QAccessibleInterface* solo = named(all, QStringLiteral("Ch 01 Kick solo"));
    QAccessibleInterface* mute = named(all, QStringLiteral("Ch 01 Kick mute"));
    ASSERT_TRUE(solo && mute);
    // The desktop's accessibility bus (with this Qt) drops the checkable state of a button: only
    // the role tells a screen reader that it switches something on and off.
    EXPECT_EQ(solo->role(), QAccessible::CheckBox);
    EXPECT_EQ(mute->role(), QAccessible::CheckBox);
    EXPECT_TRUE(solo->state().checkable);
    EXPECT_TRUE(solo->state().checked);
    EXPECT_TRUE(mute->state().checkable);
    EXPECT_FALSE(mute->state().checked);

    mixer.ch(1).setOn(false);
    mixer.ch(1).setSolo(false);
    EXPECT_TRUE(mute->state().checked);
    EXPECT_FALSE(solo->state().checked);
}

TEST(Accessibility, ValuesAndNamesFollowTheModel) {
    Mixer mixer;
    QAccessibleInterface* fader = named(mixer.tree(), QStringLiteral("Ch 01 Kick fader"));
    QAccessibleInterface* meter = named(mixer.tree(), QStringLiteral("Ch 01 Kick meter"));
    QAccessibleInterface* pan = named(mixer.tree(), QStringLiteral("Ch 01 Kick pan"));
    ASSERT_TRUE(fader && meter && pan);

    mixer.ch(1).setFader(0.875f);
    mixer.ch(1).setPan(0.35f);
    EXPECT_EQ(valueText(fader), QStringLiteral("+5.0 dB"));
    EXPECT_NEAR(currentValue(fader), 0.875, 1e-6);
    EXPECT_EQ(valueText(pan), QStringLiteral("L30"));
    // The desktop's accessibility bus (with this Qt) carries a slider's value only as a number,
    // 0…1 here, but it carries the description: that says the value as the strip shows it.
    EXPECT_EQ(fader->text(QAccessible::Description), QStringLiteral("+5.0 dB"));
    EXPECT_EQ(pan->text(QAccessible::Description), QStringLiteral("L30"));
    mixer.ch(1).setFader(0);
    EXPECT_EQ(valueText(fader), QStringLiteral("\u2212\u221E dB"));
    EXPECT_EQ(fader->text(QAccessible::Description), QStringLiteral("\u2212\u221E dB"));

    // Half of full scale is 6 dB down.
    EXPECT_EQ(valueText(meter), QStringLiteral("silent"));
    mixer.ch(1).meter().update(0.5f, std::nullopt, 1.0);
    EXPECT_EQ(valueText(meter), QStringLiteral("\u22126 dBFS"));
    EXPECT_NEAR(currentValue(meter), 0.9, 1e-6);

    mixer.ch(1).setName(QStringLiteral("Kick In"));
    EXPECT_EQ(fader->text(QAccessible::Name), QStringLiteral("Ch 01 Kick In fader"));
    EXPECT_EQ(meter->text(QAccessible::Name), QStringLiteral("Ch 01 Kick In meter"));
}

TEST(Accessibility, EditorSlidersAndSegmentedButtonsSayLabelAndValue) {
    installAccessibleInterfaces();
    X32Console console(QUuid::createUuid(), QStringLiteral("Stage"), QStringLiteral("127.0.0.1"),
                       10023, false, false);
    StripState& strip = *console.channels()[0];
    ChannelEditorView editor(strip, console, nullptr, false, [] {});
    editor.resize(ChannelEditorView::panelWidth, 1600);
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    const auto all = walk(QAccessible::queryAccessibleInterface(&editor));

    QAccessibleInterface* trim = named(all, QStringLiteral("Preamp ") + Processing::trim().label);
    ASSERT_NE(trim, nullptr);
    EXPECT_EQ(trim->role(), QAccessible::Slider);
    EXPECT_EQ(valueText(trim),
              Processing::trim().format(strip.processing().value(Processing::trim())));
    EXPECT_EQ(trim->text(QAccessible::Description), valueText(trim));
    QAccessibleInterface* threshold = named(all, QStringLiteral("Gate Threshold"));
    ASSERT_NE(threshold, nullptr);
    EXPECT_EQ(threshold->text(QAccessible::Description), QStringLiteral("\u221280.0 dB"));

    // The slope is a row of options, one checked.
    int slopes = 0, checked = 0;
    for (QAccessibleInterface* i : all)
        if (i->role() == QAccessible::RadioButton &&
            i->text(QAccessible::Name)
                .startsWith(QStringLiteral("Preamp ") + Processing::lowCutSlope().label + u' ')) {
            ++slopes;
            checked += i->state().checked;
        }
    EXPECT_EQ(slopes, 3);
    EXPECT_EQ(checked, 1);
    QAccessibleInterface* slope12 = named(
        all, QStringLiteral("Preamp ") + Processing::lowCutSlope().label + QStringLiteral(" 12"));
    ASSERT_NE(slope12, nullptr);
    EXPECT_TRUE(slope12->state().checked); // the default slope

    // Controls alike in several sections say which one they are in.
    for (const char* name : {"Gate Threshold", "Compressor Threshold", "Band 1 Freq", "Band 4 Q",
                             "Gate Key Filter", "Compressor Key Filter"})
        EXPECT_NE(named(all, QLatin1String(name)), nullptr) << name;
    QAccessibleInterface* peq2 = named(all, QStringLiteral("Band 2 Type PEQ"));
    ASSERT_NE(peq2, nullptr);
    EXPECT_EQ(peq2->role(), QAccessible::RadioButton);

    // A card's switch says which section it switches, and whether it is on.
    QAccessibleInterface* gate = named(all, QStringLiteral("Gate on"));
    ASSERT_NE(gate, nullptr);
    EXPECT_TRUE(gate->state().checkable);
    EXPECT_EQ(bool(gate->state().checked), strip.processing().isOn(Processing::gateOn()));

    for (QAccessibleInterface* i : all) {
        if (i->role() != QAccessible::Button && i->role() != QAccessible::Slider) continue;
        EXPECT_TRUE(isSpeakable(i->text(QAccessible::Name)))
            << "a control named \"" << i->text(QAccessible::Name).toStdString() << "\"";
    }
}

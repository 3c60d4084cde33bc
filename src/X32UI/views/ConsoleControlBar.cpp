#include "X32UI/views/ConsoleControlBar.h"

#include "X32Kit/console/X32Console.h"
#include "X32Kit/model/StripState.h"
#include "X32Kit/model/X32Types.h"
#include "X32UI/controls/LitButton.h"
#include "X32UI/controls/PopUpPicker.h"
#include "X32UI/controls/Symbols.h"
#include "X32UI/controls/Theme.h"
#include "X32UI/models/AppModel.h"
#include "X32UI/models/ConsoleViewState.h"
#include "X32UI/views/ScenesPopover.h"
#include "X32UI/views/SectionPicker.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include <algorithm>

namespace x32::ui {

namespace {

constexpr int groupSpacing = 3;
constexpr int muteButtonWidth = 22;
constexpr int waveWidth = 46;
constexpr int alternateWidth = 70;
constexpr int busCount = 16;
// Combo entries: Main LR, the divider, then buses 1…16.
constexpr int firstBusIndex = 2;

QLabel* groupLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(Theme::font(9, QFont::Bold, label));
    Theme::setTextColor(label, Theme::secondaryText());
    // Fades with its group when the group is disabled.
    QPalette palette = label->palette();
    palette.setColor(QPalette::Disabled, QPalette::WindowText,
                     Theme::withOpacity(Theme::secondaryText(), 0.45));
    label->setPalette(palette);
    label->setContentsMargins(0, 0, 2, 0);
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return label;
}

QString sendsTitle(const StripState& bus) {
    return QStringLiteral("Sends → ") + bus.displayName();
}

} // namespace

ConsoleControlBar::ConsoleControlBar(X32Console& console, ConsoleViewState& state, AppModel* model,
                                     std::function<void(MixerLayer)> jump, QWidget* parent)
    : QWidget(parent)
    , m_console(console)
    , m_state(state)
    , m_model(model)
    , m_jump(std::move(jump))
    , m_picker(new SectionPicker(this))
    , m_tools(new QWidget(this)) {
    setAutoFillBackground(false);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);

    m_picker->setSelected(m_state.section());
    connect(m_picker, &SectionPicker::chosen, this, [this](MixerLayer layer) {
        if (m_jump) m_jump(layer);
    });
    connect(&m_state, &ConsoleViewState::sectionChanged, this,
            [this] { m_picker->setSelected(m_state.section()); });

    auto* row = new QHBoxLayout(m_tools);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(toolSpacing);
    row->addWidget(buildMixTarget());
    row->addWidget(buildMuteGroups());
    row->addWidget(buildParty());
    buildClearSolo();
    row->addWidget(m_clearSolo);
    buildScenes();
    row->addWidget(m_scenes);

    connect(&m_console, &X32Console::stateChanged, this, &ConsoleControlBar::showOnline);
    connect(&m_console, &X32Console::muteGroupsChanged, this, &ConsoleControlBar::showMuteGroups);
    connect(&m_console, &X32Console::anySoloChanged, this, &ConsoleControlBar::showSolo);
    connect(&m_console, &X32Console::partyModeChanged, this, &ConsoleControlBar::showParty);
    connect(&m_console, &X32Console::isSyncingChanged, this, &ConsoleControlBar::showParty);
    connect(&m_state, &ConsoleViewState::mixTargetChanged, this, &ConsoleControlBar::showMixTarget);
    connect(&m_state, &ConsoleViewState::showScenesChanged, this,
            &ConsoleControlBar::showScenesPopover);

    showOnline();
    showMuteGroups();
    showMixTarget();
    arrange();
}

ConsoleControlBar::~ConsoleControlBar() = default;

QWidget* ConsoleControlBar::buildMixTarget() {
    auto* box = new QWidget(m_tools);
    box->setObjectName(QStringLiteral("mixTargetBox"));
    box->setToolTip(QStringLiteral("Choose \"Sends → Bus\" to put that bus's send levels on the "
                                   "input faders (monitor mixing)."));
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* label = new QLabel(QStringLiteral("Faders"), box);
    layout->addWidget(label);

    m_mixTarget = new PopUpPicker(box);
    m_mixTarget->setObjectName(QStringLiteral("mixTarget"));
    m_mixTarget->setAccessibleName(QStringLiteral("Faders"));
    label->setBuddy(m_mixTarget);
    m_mixTarget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_mixTarget->addItem(QStringLiteral("Main LR mix"), 0);
    m_mixTarget->insertSeparator(1);
    const auto& buses = m_console.buses();
    for (int n = 1; n <= busCount && n <= int(buses.size()); ++n) {
        StripState* bus = buses[std::size_t(n - 1)];
        m_mixTarget->addItem(sendsTitle(*bus), n);
        connect(bus, &StripState::nameChanged, this, [this, n] { showBusName(n); });
    }
    layout->addWidget(m_mixTarget, 1);
    // 200 wide with its label, or wider where the font needs it to show "Main LR mix" and a bus's
    // default name whole; a longer bus name is elided.
    m_mixTarget->setFit(0, {m_mixTarget->itemText(0),
                            QStringLiteral("Sends → ") + defaultName(StripKind::bus, busCount)});
    box->setFixedWidth(std::max(mixTargetWidth, label->sizeHint().width() + layout->spacing() +
                                                    m_mixTarget->minimumSizeHint().width()));
    connect(m_mixTarget, &PopUpPicker::activated, this, [this](int index) {
        const QVariant target = m_mixTarget->itemData(index);
        if (target.isValid()) m_state.setMixTarget(target.toInt());
    });
    return box;
}

QWidget* ConsoleControlBar::buildMuteGroups() {
    m_muteGroups = new QWidget(m_tools);
    m_muteGroups->setObjectName(QStringLiteral("muteGroups"));
    auto* layout = new QHBoxLayout(m_muteGroups);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(groupSpacing);
    layout->addWidget(groupLabel(QStringLiteral("MUTE GRP"), m_muteGroups));
    for (int g = 1; g <= 6; ++g) {
        // The group's state is read at the click, so two quick clicks undo each other even
        // before the bar has shown the first.
        auto* button = new LitButton(
            QString::number(g), false, Theme::mute(), muteButtonWidth,
            [this, g] {
                const BoolList groups = m_console.muteGroups();
                const bool on = g <= groups.size() && groups[g - 1];
                m_console.setMuteGroup(g, !on);
            },
            m_muteGroups);
        button->setObjectName(QStringLiteral("muteGroup%1").arg(g));
        button->setAccessibleName(QStringLiteral("Mute group %1").arg(g));
        m_muteButtons[std::size_t(g - 1)] = button;
        layout->addWidget(button);
    }
    return m_muteGroups;
}

QWidget* ConsoleControlBar::buildParty() {
    auto* group = new QWidget(m_tools);
    group->setObjectName(QStringLiteral("party"));
    group->setToolTip(QStringLiteral(
        "Moves the faders of Ch 1–16. First saves their fader and mute settings and mutes all 16; "
        "press the lit button again to put them back."));
    auto* layout = new QHBoxLayout(group);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(groupSpacing);
    layout->addWidget(groupLabel(QStringLiteral("PARTY"), group));
    m_wave = new LitButton(
        QStringLiteral("Wave"), false, Theme::party(), waveWidth,
        [this] { clickParty(PartyMode::wave); }, group);
    m_wave->setObjectName(QStringLiteral("wave"));
    m_alternate = new LitButton(
        QStringLiteral("Alternate"), false, Theme::party(), alternateWidth,
        [this] { clickParty(PartyMode::alternate); }, group);
    m_alternate->setObjectName(QStringLiteral("alternate"));
    layout->addWidget(m_wave);
    layout->addWidget(m_alternate);
    return group;
}

void ConsoleControlBar::buildClearSolo() {
    m_clearSolo = new QPushButton(QStringLiteral("Clear Solo"), m_tools);
    m_clearSolo->setObjectName(QStringLiteral("clearSolo"));
    m_clearSolo->setFocusPolicy(Qt::TabFocus);
    connect(m_clearSolo, &QPushButton::clicked, this, [this] { m_console.clearSolos(); });
}

void ConsoleControlBar::buildScenes() {
    m_scenes = new QPushButton(QStringLiteral("Scenes"), m_tools);
    m_scenes->setObjectName(QStringLiteral("scenes"));
    m_scenes->setFocusPolicy(Qt::TabFocus);
    m_scenes->setIcon(
        Symbols::icon(QStringLiteral("rectangle.stack"), palette().color(QPalette::ButtonText)));
    connect(m_scenes, &QPushButton::clicked, this,
            [this] { m_state.setShowScenes(!m_state.showScenes()); });
    m_popover = new ScenesPopover(m_console, m_model, this);
    connect(m_popover, &Popover::closed, this, [this] { m_state.setShowScenes(false); });
}

LitButton* ConsoleControlBar::partyButton(PartyMode mode) const {
    return mode == PartyMode::wave ? m_wave : m_alternate;
}

void ConsoleControlBar::showOnline() {
    const bool online = m_console.state().isOnline();
    m_muteGroups->setEnabled(online);
    m_scenes->setEnabled(online);
    showSolo();
    showParty();
}

void ConsoleControlBar::showMuteGroups() {
    const BoolList groups = m_console.muteGroups();
    for (int g = 1; g <= 6; ++g)
        m_muteButtons[std::size_t(g - 1)]->setOn(g <= groups.size() && groups[g - 1]);
}

void ConsoleControlBar::showSolo() {
    const bool anySolo = m_console.anySolo();
    m_clearSolo->setEnabled(anySolo && m_console.state().isOnline());
    // The solo yellow marks that something is soloed; otherwise the button keeps the default look.
    // Disabled (a solo left on a console gone offline) it fades like every disabled button.
    QPalette tinted = palette();
    if (anySolo) {
        for (auto group : {QPalette::Active, QPalette::Inactive})
            tinted.setColor(group, QPalette::ButtonText, Theme::solo());
    }
    m_clearSolo->setPalette(tinted);
    m_clearSolo->setIcon(
        Symbols::icon(QStringLiteral("headphones"),
                      anySolo ? Theme::solo() : palette().color(QPalette::ButtonText)));
}

void ConsoleControlBar::showParty() {
    const bool online = m_console.state().isOnline();
    const std::optional<PartyMode> running = m_console.partyMode();
    const bool waiting = !running && m_console.isSyncing();
    for (PartyMode mode : allPartyModes) {
        LitButton* button = partyButton(mode);
        const bool isOn = running == mode;
        button->setOn(isOn);
        // A lit button always stays usable, so a party can be stopped even offline.
        button->setEnabled(isOn || (online && !waiting));
    }
}

void ConsoleControlBar::showMixTarget() {
    const int index = m_mixTarget->findData(m_state.mixTarget());
    if (index >= 0) m_mixTarget->setCurrentIndex(index);
}

void ConsoleControlBar::showBusName(int bus) {
    m_mixTarget->setItemText(firstBusIndex + bus - 1,
                             sendsTitle(*m_console.buses()[std::size_t(bus - 1)]));
}

void ConsoleControlBar::showScenesPopover() {
    if (m_state.showScenes()) {
        if (!m_popover->isVisible()) m_popover->showAnchored(m_scenes);
    } else if (m_popover->isVisible()) {
        m_popover->hide();
    }
}

void ConsoleControlBar::clickParty(PartyMode mode) {
    // The button's state as it was drawn decides between stopping and starting.
    const std::optional<PartyMode> next =
        partyButton(mode)->isOn() ? std::nullopt : std::optional(mode);
    if (next) m_state.setMixTarget(0);
    // The model passes it on to every linked console.
    if (m_model)
        m_model->setParty(next, m_console);
    else if (next)
        m_console.startParty(*next);
    else
        m_console.stopParty();
}

ConsoleControlBar::Arrangement ConsoleControlBar::arrangementFor(int width) const {
    const int needed = 2 * horizontalPadding + m_picker->sizeHint().width() + rowSpacing +
                       m_tools->sizeHint().width();
    return width >= needed ? Arrangement::oneRow : Arrangement::twoRows;
}

int ConsoleControlBar::heightForWidth(int width) const {
    const int picker = m_picker->sizeHint().height();
    const int tools = m_tools->sizeHint().height();
    if (arrangementFor(width) == Arrangement::oneRow)
        return 2 * verticalPadding + std::max(picker, tools);
    return 2 * verticalPadding + picker + stackSpacing + tools;
}

QSize ConsoleControlBar::sizeHint() const {
    const int width = 2 * horizontalPadding + m_picker->sizeHint().width() + rowSpacing +
                      m_tools->sizeHint().width();
    return {width, heightForWidth(width)};
}

QSize ConsoleControlBar::minimumSizeHint() const {
    // The tools are never squeezed; the picker may narrow to its segments' titles.
    const int width = 2 * horizontalPadding +
                      std::max(m_picker->minimumSizeHint().width(), m_tools->sizeHint().width());
    return {width, heightForWidth(width)};
}

void ConsoleControlBar::resizeEvent(QResizeEvent*) {
    arrange();
}

void ConsoleControlBar::arrange() {
    const Arrangement arrangement = arrangementFor(width());
    const QSize tools = m_tools->sizeHint();
    const QSize picker = m_picker->sizeHint();
    const int available = width() - 2 * horizontalPadding;
    if (arrangement == Arrangement::oneRow) {
        const int inner = height() - 2 * verticalPadding;
        const int pickerWidth = std::clamp(available - rowSpacing - tools.width(), picker.width(),
                                           SectionPicker::maxWidth);
        m_picker->setGeometry(horizontalPadding, verticalPadding + (inner - picker.height()) / 2,
                              pickerWidth, picker.height());
        m_tools->setGeometry(width() - horizontalPadding - tools.width(),
                             verticalPadding + (inner - tools.height()) / 2, tools.width(),
                             tools.height());
    } else {
        const int pickerWidth =
            std::max(std::min(picker.width(), available), m_picker->minimumSizeHint().width());
        m_picker->setGeometry(horizontalPadding, verticalPadding, pickerWidth, picker.height());
        m_tools->setGeometry(horizontalPadding, verticalPadding + picker.height() + stackSpacing,
                             tools.width(), tools.height());
    }
    if (arrangement != m_arrangement) {
        m_arrangement = arrangement;
        // The height depends on the arrangement: let the owner's layout ask again.
        updateGeometry();
    }
}

void ConsoleControlBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Theme::bar());
}

} // namespace x32::ui

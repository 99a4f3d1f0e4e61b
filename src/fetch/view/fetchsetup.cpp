/*
 * Builds the Fetch page's setup card and keeps its controls in step with FetchService. The
 * constructor lays out the enable switch, the status line, one checkbox per source in
 * FetchLists::sourceOrder, the project pull-down, the pairing buttons, captions, the last-delivery
 * line and the error line. refresh() copies the service's state into those controls, and
 * refreshMenu() rebuilds the pull-down from the store's projects. A control writes to the service
 * only when its new state differs from what the service reports, so the setChecked calls that
 * refresh() makes come back through the handlers with no effect.
 */
#include "fetch/view/fetchsetup.h"

#include "fetch/fetchlists.h"
#include "fetch/fetchservice.h"
#include "fetch/view/fetchparts.h"
#include "journal/store.h"
#include "ui/accessibility.h"
#include "ui/menubutton.h"
#include "ui/plainlabel.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace kesu {

namespace {

namespace Text {
const QString enable = QStringLiteral("Enable Fetch on this computer");
const QString listening = QStringLiteral("Listening locally · 127.0.0.1 only");
const QString paused = QStringLiteral("Fetch is paused or not connected");
const QString help = QStringLiteral(
    "Install the included Kesu Fetch browser extension, enable a source, then choose Fetch this conversation only "
    "in a work or idea conversation. Other conversations are never collected. Fetches small excerpts: recent "
    "submitted messages and the latest recognizable AI response, clearly labelled for review. Never reads your "
    "unsent draft, passwords, other sites or full account history. Native chat apps are not connected.");
const QString connect = QStringLiteral("Connect a Claude Code project…");
const QString noProject = QStringLiteral("Create a Kesu project first");
const QString copy = QStringLiteral("Copy pairing code");
const QString reset = QStringLiteral("Reset connection codes");
const QString aboutHook = QStringLiteral(
    "Claude Code: use the included project hook instead of the browser extension. It sends only the final "
    "session report from a project you configure, never the full transcript.");
const QString aboutCode = QStringLiteral("Paste the code into the extension once. Keep it private: it authorizes "
                                         "local delivery to Kesu. No conversations are sent to an AI server.");
const QString lastDelivery = QStringLiteral("Last delivery: ");
} // namespace Text

} // namespace

using FetchParts::caption;
using FetchParts::pushButton;

FetchSetupPanel::FetchSetupPanel(FetchService &fetch, Store &store, QWidget *parent)
    : RoundedBox(parent)
    , m_fetch(fetch)
    , m_store(store)
{
    setObjectName(QStringLiteral("setupCard"));
    setFill(withOpacity(Qt::white, 0.65));
    setRadius(18);
    auto *rows = new QVBoxLayout(this);
    rows->setContentsMargins(22, 22, 22, 22);
    rows->setSpacing(14);

    m_enable = new QCheckBox(Text::enable, this);
    m_enable->setAccessibleName(Text::enable);
    // Toggled, not clicked: an accessibility action toggles without a click.
    // A refresh's own setChecked agrees with the service and changes nothing.
    connect(m_enable, &QCheckBox::toggled, this, [this](bool on) {
        if (on != m_fetch.enabled())
            m_fetch.setEnabled(on);
    });
    rows->addWidget(m_enable);

    m_status = caption(QString(), this);
    m_status->setObjectName(QStringLiteral("fetchStatus"));
    rows->addWidget(m_status);

    auto *sources = new QHBoxLayout;
    // One checkbox per source id. The id is stored as the "source" property, so refresh() can
    // match each toggle against sources().
    for (const QString &id : FetchLists::sourceOrder()) {
        const QString label = FetchLists::toggleLabel(id);
        // The label is escaped for display, while the accessible name keeps the label as
        // FetchLists gives it.
        auto *toggle = new QCheckBox(escapeMnemonic(label), this);
        toggle->setAccessibleName(label);
        toggle->setProperty("source", id);
        connect(toggle, &QCheckBox::toggled, this, [this, id](bool on) {
            // Uses the same no-op guard as the enable switch: a toggle that already agrees with
            // sources() calls nothing.
            if (on != m_fetch.sources().contains(id))
                m_fetch.setSource(id, on);
        });
        sources->addWidget(toggle);
        m_sourceToggles.append(toggle);
    }
    sources->addStretch();
    rows->addLayout(sources);

    auto *help = new PlainLabel(Text::help, textFont(TextStyle::callout), Palette::secondary(), this);
    help->setWordWrap(true);
    rows->addWidget(help);

    m_connect = pushButton(Text::connect, ButtonStyle::bordered, Palette::ink(), this);
    m_connect->setObjectName(QStringLiteral("connectProject"));
    // The pull-down's arrow sits at the right inside the button, not under its corner.
    m_connect->setStyleSheet(m_connect->styleSheet() +
                             QStringLiteral("QPushButton { padding-right: 24px; }"
                                            "QPushButton:focus { padding-right: 23px; }"
                                            "QPushButton::menu-indicator { subcontrol-origin: padding;"
                                            " subcontrol-position: center right; right: 8px; }"));
    // The menu is parented to the button and is filled only by refreshMenu(), which the page calls
    // at start and whenever projects change.
    m_connectMenu = new QMenu(m_connect);
    m_connect->setMenu(m_connectMenu);
    opensMenus(m_connect);
    rows->addWidget(m_connect, 0, Qt::AlignLeft);

    auto *pairing = new QHBoxLayout;
    m_copy = pushButton(Text::copy, ButtonStyle::plain, Palette::accent(), this);
    connect(m_copy, &QPushButton::clicked, this, [this] {
        // The completion callback holds only a QPointer. If the panel has been destroyed by the
        // time it runs, no announcement is made.
        m_fetch.copyPairingCode([panel = QPointer<FetchSetupPanel>(this)] {
            if (panel)
                announceDone(panel, QStringLiteral("Copied the pairing code"));
        });
    });
    pairing->addWidget(m_copy);
    m_reset = pushButton(Text::reset, ButtonStyle::plain, Palette::accent(), this);
    connect(m_reset, &QPushButton::clicked, this, [this] {
        // The reset callback is guarded the same way as the copy callback.
        m_fetch.resetPairing([panel = QPointer<FetchSetupPanel>(this)] {
            if (panel)
                announceDone(panel, QStringLiteral("Connection codes reset"));
        });
    });
    pairing->addWidget(m_reset);
    pairing->addStretch();
    rows->addLayout(pairing);

    rows->addWidget(caption(Text::aboutHook, this));
    rows->addWidget(caption(Text::aboutCode, this));

    m_lastDelivery = caption(QString(), this);
    m_lastDelivery->setObjectName(QStringLiteral("lastDelivery"));
    rows->addWidget(m_lastDelivery);

    m_error = new PlainLabel(QString(), textFont(TextStyle::body), Palette::error(), this);
    m_error->setObjectName(QStringLiteral("fetchError"));
    m_error->setWordWrap(true);
    rows->addWidget(m_error);
}

void FetchSetupPanel::refresh()
{
    // setChecked emits toggled only when the state actually changes, and the handler then finds
    // the switch already agrees with enabled().
    m_enable->setChecked(m_fetch.enabled());
    const bool running = m_fetch.running();
    // The status follows running(), not enabled(): a switched-on receiver that is not running
    // still reads as paused.
    m_status->setText(running ? Text::listening : Text::paused);
    m_status->setTextColor(running ? Palette::accent() : Palette::secondary());
    const QStringList allowed = m_fetch.sources();
    for (QCheckBox *toggle : std::as_const(m_sourceToggles))
        toggle->setChecked(allowed.contains(toggle->property("source").toString()));
    const auto last = m_fetch.lastReceived();
    // Before any delivery, lastReceived is empty, so the line gets no text and is hidden.
    m_lastDelivery->setText(last ? Text::lastDelivery + FetchLists::dateText(*last) : QString());
    m_lastDelivery->setVisible(last.has_value());
    const auto &error = m_fetch.error();
    showAnnounced(m_error, error);
}

void FetchSetupPanel::refreshMenu()
{
    // Actions are replaced only here, on a turn of their own, never while one runs.
    m_connectMenu->clear();
    const QList<Project> projects = m_store.projects();
    if (projects.isEmpty()) {
        // With no projects, a single disabled entry explains why, so the pull-down never opens
        // empty.
        m_connectMenu->addAction(Text::noProject)->setEnabled(false);
        return;
    }
    for (const Project &project : projects) {
        // The name is escaped for display, and the raw name is kept in the "projectName" property.
        QAction *action = m_connectMenu->addAction(escapeMnemonic(project.name));
        action->setProperty("projectName", project.name);
        // The installer runs its own panel and alerts: let the menu close first.
        connect(action, &QAction::triggered, this, [this, project] {
            // The zero-delay timer is tied to this panel, so the call is dropped if the panel is
            // destroyed before it runs.
            QTimer::singleShot(0, this, [this, project] { m_fetch.connectCodeProject(project); });
        });
    }
}

QWidget *FetchSetupPanel::lastControl() const
{
    // Reset is the last focusable button the constructor adds; FetchView chains the cards' Tab
    // order after it.
    return m_reset;
}

} // namespace kesu

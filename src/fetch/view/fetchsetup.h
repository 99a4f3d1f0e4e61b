#pragma once

#include "ui/widgets.h"

#include <QList>

class QCheckBox;
class QMenu;
class QPushButton;

namespace kesu {

class FetchService;
class PlainLabel;
class Store;

// The Fetch page's setup card: the receiver's switch and state, the sources,
// the coding agent's hook and the pairing code. Like the page it keeps no
// Fetch state: the page refreshes it from the service, and it changes the
// service only by what a person does with its controls.
class FetchSetupPanel : public RoundedBox
{
    Q_OBJECT

public:
    FetchSetupPanel(FetchService &fetch, Store &store, QWidget *parent);

    // The switches, the state line, the last delivery and the error.
    void refresh();
    // The projects "Connect a Claude Code project…" offers; never while one of
    // its actions runs.
    void refreshMenu();

    // The panel's last control by Tab: the page's cards come after it.
    QWidget *lastControl() const;

private:
    FetchService &m_fetch;
    Store &m_store;

    QCheckBox *m_enable = nullptr;
    PlainLabel *m_status = nullptr;
    QList<QCheckBox *> m_sourceToggles;
    QPushButton *m_connect = nullptr;
    QMenu *m_connectMenu = nullptr;
    QPushButton *m_copy = nullptr;
    QPushButton *m_reset = nullptr;
    PlainLabel *m_lastDelivery = nullptr;
    PlainLabel *m_error = nullptr;
};

} // namespace kesu

/*
 * A page widget whose margin-free vertical layout holds one content widget at a time. It can also
 * look up an entry card among the visible card columns it contains.
 */
#include "window/pagekit/windowpage.h"

#include <QVBoxLayout>

namespace kesu {

WindowPage::WindowPage(WindowState &state, PageHost &host, QWidget *parent, Lifetime lifetime)
    : QWidget(parent)
    , m_state(state)
    , m_host(host)
    , m_lifetime(lifetime)
    , m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
}

EntryCard *WindowPage::cardFor(const QUuid &id)
{
    for (QWidget *widget : findChildren<QWidget *>()) {
        auto *column = dynamic_cast<CardSource *>(widget);
        // Hidden columns are skipped, so any card found is one the user can see.
        if (!column || !widget->isVisibleTo(this))
            continue;
        if (EntryCard *card = column->cardFor(id))
            return card;
    }
    return nullptr;
}

void WindowPage::setContent(QWidget *content)
{
    if (QWidget *old = m_content) {
        m_layout->removeWidget(old);
        // The old content is hidden at once but deleted later, so it leaves the view before the
        // event loop destroys it.
        old->hide();
        old->deleteLater();
    }
    m_content = content;
    m_layout->addWidget(content);
}

} // namespace kesu

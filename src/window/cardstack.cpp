#include "window/cardstack.h"

#include "window/contentview.h"

#include <QEvent>
#include <QVBoxLayout>

namespace kesu {

namespace {

// How far below the visible area cards are made ahead of the scroll.
constexpr int lookahead = 600;

} // namespace

CardStack::CardStack(ContentView &window, const QList<Entry> &entries, bool showDate, QWidget *parent)
    : LazyColumn(lookahead, parent)
    , m_window(window)
    , m_entries(entries)
    , m_showDate(showDate)
    , m_layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("cardStack"));
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(14);
    build(firstBatch);
    if (m_built < totalCount())
        followFocus();
}

void CardStack::build(int count)
{
    const int end = std::min(totalCount(), m_built + count);
    for (; m_built < end; ++m_built) {
        QWidget *card = m_window.entryCard(m_entries.at(m_built), m_showDate, this);
        m_layout->addWidget(card);
        // Shown now rather than on the next turn, so the layout counts it at once.
        card->show();
    }
}

bool CardStack::event(QEvent *event)
{
    // Cards just made are laid out: look again whether more are in view.
    if (event->type() == QEvent::Resize && scrollArea() && m_built < totalCount())
        QMetaObject::invokeMethod(this, &CardStack::fillViewport, Qt::QueuedConnection);
    return LazyColumn::event(event);
}

int CardStack::filledHeight() const
{
    // The layout's wish, not the height: cards just made may not be laid out yet.
    return std::max(height(), sizeHint().height());
}

} // namespace kesu

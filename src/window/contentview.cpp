/*
 * The main window's root: it shows the store's error, if any, in red above a count of its entries.
 * Both texts are rewritten whenever the store signals a change to either. The other services
 * handed in are not kept.
 */
#include "window/contentview.h"

#include "journal/store.h"

#include <QLabel>
#include <QVBoxLayout>

namespace kesu {

ContentView::ContentView(Store &store, VoiceCapture &, CaptureCoordinator &, FetchService &, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
{
    setWindowTitle(QStringLiteral("Kesu"));
    resize(1150, 800);

    auto *layout = new QVBoxLayout(this);
    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("storeError"));
    m_error->setTextFormat(Qt::PlainText);
    m_error->setWordWrap(true);
    m_error->setStyleSheet(QStringLiteral("color: red;"));
    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("entryCount"));
    m_count->setTextFormat(Qt::PlainText);
    layout->addWidget(m_error);
    layout->addWidget(m_count);
    layout->addStretch();

    connect(&store, &Store::errorChanged, this, &ContentView::refresh);
    connect(&store, &Store::entriesChanged, this, &ContentView::refresh);
    // Run once here so both labels are right before the store's first signal.
    refresh();
}

void ContentView::refresh()
{
    const auto &error = m_store.error();
    m_error->setText(error.value_or(QString()));
    m_error->setVisible(error.has_value());
    const auto count = m_store.entries().size();
    // A count of 1 reads "1 entry"; any other count, zero included, reads "N entries".
    m_count->setText(count == 1 ? QStringLiteral("1 entry") : QStringLiteral("%1 entries").arg(count));
}

} // namespace kesu

#include "window/weekview.h"

#include "journal/store.h"
#include "platform/settings.h"
#include "ui/widgets.h"
#include "window/contentview.h"
#include "window/dogmark.h"
#include "window/weeksections.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMimeData>
#include <QPushButton>
#include <QVBoxLayout>

namespace kesu {

WeekView::WeekView(ContentView &window, QWidget *parent)
    : WindowPage(window, parent)
{
    setObjectName(QStringLiteral("weekPage"));
}

void WeekView::refresh()
{
    ContentView &w = window();
    const QList<Entry> week = w.week();

    auto *content = new RoundedBox(this);
    content->setObjectName(QStringLiteral("weekBox"));
    content->setFill(withOpacity(Qt::white, 0.55));
    content->setRadius(20);
    auto *page = new QVBoxLayout(content);
    page->setContentsMargins(24, 24, 24, 24);
    page->setSpacing(20);

    auto *header = new QHBoxLayout;
    header->setSpacing(20);
    if (w.settings().flag(QStringLiteral("showFox"), true))
        header->addWidget(new DogMark(56, content), 0, Qt::AlignVCenter);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(8);
    auto *title = new PlainLabel(WeekTexts::title, serifFont(25), Palette::ink(), content);
    title->setWordWrap(true);
    titles->addWidget(title);
    auto *subtitle = new PlainLabel(WeekTexts::subtitle, textFont(TextStyle::body), Palette::secondary(), content);
    subtitle->setWordWrap(true);
    titles->addWidget(subtitle);
    header->addLayout(titles, 1);
    auto *copy = new QPushButton(WeekTexts::copy, content);
    copy->setObjectName(QStringLiteral("copyMarkdown"));
    copy->setAccessibleName(WeekTexts::copy);
    styleButton(copy, ButtonStyle::bordered);
    connect(copy, &QPushButton::clicked, this, &WeekView::copyMarkdown);
    header->addWidget(copy, 0, Qt::AlignVCenter);
    page->addLayout(header);

    for (const WeekSection &section : weekSections(week)) {
        auto *sectionTitle = new PlainLabel(section.title, serifFont(section.titleSize), Palette::ink(), content);
        sectionTitle->setObjectName(QStringLiteral("weekSectionTitle"));
        sectionTitle->setWordWrap(true);
        page->addWidget(sectionTitle);
        page->addWidget(w.listing(section.entries, QString(), content));
    }

    if (week.isEmpty()) {
        auto *empty = new PlainLabel(WeekTexts::empty, textFont(TextStyle::body), Palette::secondary(), content);
        empty->setObjectName(QStringLiteral("weekEmpty"));
        empty->setWordWrap(true);
        page->addWidget(empty);
    }
    setContent(content);
}

void WeekView::copyMarkdown()
{
    const QString text = window().store().markdown(window().week());
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    // Plain text only, even when empty: the former contents must not survive.
    auto *data = new QMimeData;
    data->setText(text);
    clipboard->setMimeData(data);
}

} // namespace kesu

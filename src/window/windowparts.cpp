#include "window/windowparts.h"

#include "journal/store.h"
#include "platform/notifier.h"
#include "tasks/taskboardrequest.h"
#include "ui/widgets.h"
#include "window/dogmark.h"
#include "window/projecteditor.h"

#include <QDialog>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

// Until the real card, sheets, guide and hosted pages are in, each is stood
// in for by the smallest view that keeps the window's side of the contract:
// a card with its text and menu, a sheet that shows what it was asked for,
// a labelled page.

namespace kesu {

namespace {

QPushButton *button(const QString &text, QWidget *parent, const std::function<void()> &action)
{
    auto *b = new QPushButton(escapeMnemonic(text), parent);
    b->setAccessibleName(text);
    styleButton(b, ButtonStyle::bordered);
    QObject::connect(b, &QPushButton::clicked, parent, [action] {
        if (action)
            action();
    });
    return b;
}

QString describe(const std::optional<Entry> &entry)
{
    return entry ? QStringLiteral("“%1”").arg(entry->text) : QStringLiteral("none");
}

QDialog *standInSheet(const QString &name, const QStringList &lines, QWidget *parent)
{
    auto *dialog = new QDialog(parent);
    dialog->setObjectName(name);
    dialog->setWindowTitle(name);
    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(28, 28, 28, 28);
    for (const QString &line : lines)
        layout->addWidget(new PlainLabel(line, dialog));
    layout->addWidget(button(QStringLiteral("Cancel"), dialog, [dialog] { dialog->reject(); }), 0, Qt::AlignRight);
    return dialog;
}

QWidget *standInPage(const QString &name, const QString &title, QWidget *parent)
{
    auto *page = new QWidget(parent);
    page->setObjectName(name);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new PlainLabel(title, serifFont(22), Palette::secondary(), page));
    return page;
}

} // namespace

namespace WindowParts {

QWidget *entryCard(const WindowServices &services, const Entry &entry, bool showDate, const CardActions &actions,
                   QWidget *parent)
{
    auto *card = new RoundedBox(parent);
    card->setObjectName(QStringLiteral("entryCard"));
    card->setFill(withOpacity(Qt::white, 0.7));
    card->setRadius(14);
    auto *layout = new QHBoxLayout(card);
    layout->setContentsMargins(16, 12, 10, 12);
    auto *texts = new QVBoxLayout;
    auto *text = new PlainLabel(entry.text, card);
    text->setWordWrap(true);
    texts->addWidget(text);
    if (showDate) {
        const QString when = QLocale().toString(dateTimeFrom(entry.date), QLocale::ShortFormat);
        texts->addWidget(new PlainLabel(when, textFont(TextStyle::caption2), Palette::secondary(), card));
    }
    layout->addLayout(texts, 1);

    auto *more = new SymbolButton(QStringLiteral("ellipsis"), 16, card);
    more->setAccessibleName(QStringLiteral("ellipsis"));
    more->setPopupMode(QToolButton::InstantPopup);
    more->setStyleSheet(more->styleSheet() + QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
    auto *menu = new QMenu(more);
    QObject::connect(menu->addAction(QStringLiteral("Edit…")), &QAction::triggered, card, actions.edit);
    QObject::connect(menu->addAction(QStringLiteral("Add next step…")), &QAction::triggered, card, actions.follow);
    QObject::connect(menu->addAction(QStringLiteral("View idea's journey…")), &QAction::triggered, card,
                     actions.thread);
    menu->addSeparator();
    Store &store = services.store;
    QObject::connect(menu->addAction(QStringLiteral("Archive")), &QAction::triggered, card,
                     [&store, entry] { store.update(entry, [](Entry &e) { e.archived = true; }); });
    QObject::connect(menu->addAction(QStringLiteral("Create task")), &QAction::triggered, card, [entry] {
        const TaskBoardRequest request{entry.projectID, entry.id};
        Notifier::defaultCenter().post(openTaskBoard, QVariant::fromValue(request));
    });
    more->setMenu(menu);
    layout->addWidget(more, 0, Qt::AlignTop);
    return card;
}

QDialog *entrySheet(const WindowServices &, const EntrySheetRequest &request, QWidget *parent)
{
    return standInSheet(QStringLiteral("entrySheet"),
                        {QStringLiteral("Entry: %1").arg(describe(request.entry)),
                         QStringLiteral("Continues: %1").arg(describe(request.parent)),
                         QStringLiteral("Starts as: %1").arg(displayName(request.initialKind)),
                         QStringLiteral("Project: %1").arg(request.projectID ? request.projectID->toString() : "none"),
                         QStringLiteral("Date: %1").arg(QLocale().toString(dateTimeFrom(request.date))),
                         QStringLiteral("Project preset: %1").arg(request.projectIsPreset ? "yes" : "no")},
                        parent);
}

QDialog *projectSheet(const WindowServices &services, const std::optional<Project> &project, QWidget *parent)
{
    return new ProjectEditor(services.store, project, parent);
}

QDialog *journeySheet(const WindowServices &, const Entry &entry, QWidget *parent)
{
    return standInSheet(QStringLiteral("journeySheet"), {QStringLiteral("Journey of “%1”").arg(entry.text)}, parent);
}

QWidget *guidePage(const WindowServices &, const QString &shortcut, const GuideActions &actions, QWidget *parent)
{
    QWidget *page = standInPage(QStringLiteral("guidePage"), QStringLiteral("Meet Kesu"), parent);
    auto *layout = static_cast<QVBoxLayout *>(page->layout());
    layout->insertWidget(0, new DogMark(76, page), 0, Qt::AlignLeft);
    auto *shortcutLabel = new PlainLabel(shortcut, page);
    shortcutLabel->setObjectName(QStringLiteral("guideShortcut"));
    layout->addWidget(shortcutLabel);
    for (const auto &[text, action] : {std::pair{QStringLiteral("Try quick capture"), actions.onCapture},
                                       std::pair{QStringLiteral("Create a project"), actions.onProject},
                                       std::pair{QStringLiteral("Open Fetch setup"), actions.onFetch},
                                       std::pair{QStringLiteral("Open Tasks"), actions.onTasks},
                                       std::pair{QStringLiteral("Go to my day"), actions.onFinish}}) {
        if (action)
            layout->addWidget(button(text, page, action), 0, Qt::AlignLeft);
    }
    return page;
}

void setGuideShortcut(QWidget *guide, const QString &shortcut)
{
    if (auto *label = guide->findChild<PlainLabel *>(QStringLiteral("guideShortcut")))
        label->setText(shortcut);
}

QWidget *fetchPage(const WindowServices &, QWidget *parent)
{
    return standInPage(QStringLiteral("fetchPage"), QStringLiteral("Fetch"), parent);
}

QWidget *tasksPage(const WindowServices &, const QString &selection, const std::function<void(const QString &)> &,
                   QWidget *parent)
{
    QWidget *page = standInPage(QStringLiteral("tasksPage"), QStringLiteral("Tasks"), parent);
    page->setProperty("selection", selection);
    return page;
}

void setTasksSelection(QWidget *page, const QString &selection)
{
    page->setProperty("selection", selection);
}

} // namespace WindowParts

} // namespace kesu

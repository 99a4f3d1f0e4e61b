/*
 * Makes the window's cards, sheets and pages from the window's services. Cards and sheets are
 * built directly around their classes. fetchPage and tasksPage return a plain page that holds only
 * a title label and has a fixed object name. The tasks page keeps its selection in a dynamic
 * property, which setTasksSelection rewrites.
 */
#include "window/windowparts.h"

#include "ui/widgets.h"
#include "window/entrycard.h"
#include "window/entryeditor.h"
#include "window/projecteditor.h"
#include "window/threadview.h"
#include "window/welcomeview.h"

#include <QDialog>
#include <QVBoxLayout>

// Until the Fetch page and the board screen are in, each is stood in for by
// a labelled page.

namespace kesu {

namespace {

// A bare page with the given object name and one large title in the secondary color, with no
// margins around it.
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
    auto *card = new EntryCard(services.store, entry, showDate, parent);
    card->setObjectName(QStringLiteral("entryCard"));
    // Each action is connected as a functor with the card as context, so it gets the signal's own
    // arguments and stops with the card.
    QObject::connect(card, &EntryCard::edit, card, actions.edit);
    QObject::connect(card, &EntryCard::follow, card, actions.follow);
    QObject::connect(card, &EntryCard::thread, card, actions.thread);
    return card;
}

QDialog *entrySheet(const WindowServices &services, const EntrySheetRequest &request, QWidget *parent)
{
    return new EntryEditor(services.store, services.voice, services.settings, services.files, request.entry,
                           request.parent, request.initialKind, request.projectID, request.date,
                           request.projectIsPreset, parent);
}

QDialog *projectSheet(const WindowServices &services, const std::optional<Project> &project, QWidget *parent)
{
    return new ProjectEditor(services.store, project, parent);
}

QDialog *journeySheet(const WindowServices &services, const Entry &entry, QWidget *parent)
{
    return new ThreadView(services.store, entry, parent);
}

QWidget *guidePage(const WindowServices &services, const QString &shortcut, const GuideActions &actions,
                   QWidget *parent)
{
    return new WelcomeView(services.settings, shortcut, actions.onCapture, actions.onProject, actions.onFetch,
                           actions.onFinish, actions.onTasks, parent);
}

void setGuideShortcut(QWidget *guide, const QString &shortcut)
{
    // A guide that is not a WelcomeView is left as it is.
    if (auto *welcome = qobject_cast<WelcomeView *>(guide))
        welcome->setShortcut(shortcut);
}

QWidget *fetchPage(const WindowServices &, QWidget *parent)
{
    return standInPage(QStringLiteral("fetchPage"), QStringLiteral("Fetch"), parent);
}

QWidget *tasksPage(const WindowServices &, const QString &selection, const std::function<void(const QString &)> &,
                   QWidget *parent)
{
    QWidget *page = standInPage(QStringLiteral("tasksPage"), QStringLiteral("Tasks"), parent);
    // Stored as the dynamic property "selection" and read back with property("selection").
    page->setProperty("selection", selection);
    return page;
}

void setTasksSelection(QWidget *page, const QString &selection)
{
    // Overwrites the property that tasksPage set.
    page->setProperty("selection", selection);
}

} // namespace WindowParts

} // namespace kesu

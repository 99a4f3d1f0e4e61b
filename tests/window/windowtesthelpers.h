/*
 * Offscreen window tests use these helpers to find widgets by object name, accessible name or
 * shown text, and to bring a window to a shown, refreshed state. Lookups return the first match,
 * or null or an empty Entry, so each test checks the result itself.
 */
#pragma once

// Small helpers shared by the window's offscreen tests.
#include "journal/uuidtext.h"
#include "tasks/taskboardrequest.h"
#include "ui/look.h"
#include "window/cards/entrycard.h"
#include "window/cards/entrylisting.h"
#include "window/model/entryfilters.h"
#include "window/shell/sidebar.h"
#include "windowfixture.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDateEdit>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

namespace testsupport {

using namespace kesu;

inline QPushButton *navItem(QWidget *window, const QString &title)
{
    for (auto *b : window->findChildren<QPushButton *>(QStringLiteral("nav")))
        if (b->text() == title)
            return b;
    return nullptr;
}

// Only buttons visible within root count, so hidden duplicates with the same accessible name are
// skipped.
inline QAbstractButton *button(QWidget *root, const QString &accessibleName)
{
    for (auto *b : root->findChildren<QAbstractButton *>())
        if (b->accessibleName() == accessibleName && b->isVisibleTo(root))
            return b;
    return nullptr;
}

inline QList<QPushButton *> projectRows(QWidget *window)
{
    return window->findChildren<QPushButton *>(QStringLiteral("projectRow"));
}

inline QWidget *visibleChild(QWidget *root, const QString &name)
{
    for (auto *w : root->findChildren<QWidget *>(name))
        if (w->isVisibleTo(root))
            return w;
    return nullptr;
}

// A window with no page yet counts as zero cards.
inline int cardCount(ContentView &window)
{
    return window.page() ? int(window.page()->findChildren<QWidget *>(QStringLiteral("entryCard")).size()) : 0;
}

// On duplicate texts the first stored entry wins; with no match a default Entry comes back.
inline Entry entryWithText(const Store &store, const QString &text)
{
    for (const Entry &e : store.entries())
        if (e.text == text)
            return e;
    return {};
}

// The open sheet of a class ("kesu::EntryEditor").
inline QDialog *openSheet(ContentView &window, const char *className)
{
    for (auto *d : window.findChildren<QDialog *>())
        if (d->isVisible() && d->inherits(className))
            return d;
    return nullptr;
}

inline QString cardText(QWidget *card)
{
    // The card must be an EntryCard, since the cast result is used without a check.
    return qobject_cast<EntryCard *>(card)->entry().text;
}

// Runs the window's pending refresh, which waits for the next turn of the loop.
inline void settle()
{
    // Only queued MetaCall events are delivered, which runs queued slot calls without processing
    // input.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
}

inline void showAt(ContentView &window, int width)
{
    window.resize(width, 800);
    window.show();
    // On failure QVERIFY records it and returns from this helper, not from the calling test.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
}

} // namespace testsupport

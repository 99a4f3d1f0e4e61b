#pragma once

// List fields (combo boxes) as a screen reader meets them: named by their
// field, their value readable and chosen in their list, a new value told.
// Tests that include it link Qt6::GuiPrivate (see accessibilityevents.h).
#include "testsupport/accessibility.h"
#include "testsupport/accessibilityevents.h"

#include <QComboBox>
#include <QPointer>

namespace testsupport {

// What is wrong with how the field tells its current value: the Linux bridge
// passes neither a value text nor Qt's value change on, so the value must be
// the field's text and the chosen row selected in its list.
inline QStringList listFieldValueFaults(QComboBox *box, const QString &name)
{
    QStringList faults;
    QAccessibleInterface *iface = accessibleOf(box);
    const QString what = describe(iface);
    const QString current = box->currentText();
    if (iface->text(QAccessible::Name) != name)
        faults.append(QStringLiteral("not named \"%1\" any more: ").arg(name) + what);
    if (iface->text(QAccessible::Value) != current)
        faults.append(QStringLiteral("value is not \"%1\": ").arg(current) + what);
    QAccessibleTextInterface *text = iface->textInterface();
    if (!text)
        faults.append(QStringLiteral("no text to read its value \"%1\" from: ").arg(current) + what);
    else if (text->text(0, text->characterCount()) != current)
        faults.append(QStringLiteral("text \"%1\" is not its value \"%2\": ")
                          .arg(text->text(0, text->characterCount()), current) +
                      what);
    QAccessibleInterface *list = iface->childCount() > 0 ? iface->child(0) : nullptr;
    QAccessibleTableInterface *table = list ? list->tableInterface() : nullptr;
    QAccessibleInterface *row = table && box->currentIndex() >= 0 ? table->cellAt(box->currentIndex(), 0) : nullptr;
    if (!row || !row->state().selected || row->text(QAccessible::Name) != current)
        faults.append(QStringLiteral("\"%1\" is not the selected item of its list: ").arg(current) + what);
    else if (table->selectedCellCount() != 1)
        faults.append(QStringLiteral("%1 items selected in the list of ").arg(table->selectedCellCount()) + what);
    return faults;
}

// Every shown, enabled list field below root tells its value; where it has
// another row, choosing it with the keyboard tells the new value (a text
// change carrying it and a value change) and keeps the field's name. The
// first value is chosen again afterwards.
inline QStringList listFieldFaults(QWidget *root)
{
    QStringList faults;
    const auto boxes = root->findChildren<QComboBox *>();
    for (const QPointer<QComboBox> box : boxes) {
        if (!box || !box->isVisible() || !box->isEnabled())
            continue;
        const QString name = accessibleOf(box)->text(QAccessible::Name);
        faults += listFieldValueFaults(box, name);
        if (box->count() < 2)
            continue;
        const int before = box->currentIndex();
        const Qt::Key key = before + 1 < box->count() ? Qt::Key_Down : Qt::Key_Up;
        AccessibleEventSpy spy;
        box->setFocus(Qt::TabFocusReason);
        QTest::keyClick(box, key);
        settleEvents();
        if (!box)
            continue;
        const QString now = box->currentText();
        if (box->currentIndex() == before) {
            faults.append(QStringLiteral("the arrow key chose nothing in ") + describe(accessibleOf(box)));
            continue;
        }
        faults += listFieldValueFaults(box, name);
        const auto told = [&](QAccessible::Event type) {
            const auto events = spy.of(type, box);
            return std::any_of(events.begin(), events.end(), [&](const auto &e) { return e.value == now; });
        };
        if (!told(QAccessible::ValueChanged))
            faults.append(QStringLiteral("no value change to \"%1\" from ").arg(now) + name);
        if (!told(QAccessible::TextUpdated) && !told(QAccessible::TextInserted))
            faults.append(QStringLiteral("no text change to \"%1\" from ").arg(now) + name);
        QTest::keyClick(box, key == Qt::Key_Down ? Qt::Key_Up : Qt::Key_Down);
        settleEvents();
    }
    return faults;
}

inline void verifyListFields(QWidget *root)
{
    const QStringList faults = listFieldFaults(root);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
}

} // namespace testsupport

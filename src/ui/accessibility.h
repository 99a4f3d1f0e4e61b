#pragma once

#include <QAccessible>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QAbstractButton;
class QLabel;
class QWidget;

namespace kesu {

// The role a screen reader hears for a widget Qt only knows as a plain
// QWidget (a window's content, a picture). A widget whose class Qt knows (a
// button, a label) keeps Qt's interface.
void setAccessibleRole(QWidget *widget, QAccessible::Role role);

// Qt makes an object's interface the first time anything asks for it, and a
// change event asks (setting a window title or a list's rows does, in a
// constructor). Dropping that interface lets the next ask make the one this
// file's parts give; call it once a widget carries what they read.
void renewAccessibleInterface(QObject *object);

// An item's text as the names of its controls quote it ("Dismiss “Water
// the beds”"): its first line, cut short, so that a screen reader tells
// apart the same controls of several items.
QString quotedForName(const QString &text);

// Qt (6.4) puts a screen reader on an item view's current row whenever it
// changes, shown or not: a calendar made hidden for a date field, or a closed
// list field's list, takes the reader away from the control with the focus.
// From this call on, a focus onto a widget that is not shown stays unsaid.
void sendNoFocusToHiddenWidgets();
// Whether the platform hears an event from then on.
bool reachesScreenReader(QAccessibleEvent *event);
// Runs `make`, which makes widgets below `parent` and fills them in before
// they show: until they do, what they would tell a screen reader from then
// on stays unsaid. Nobody has met them yet, and a page's worth of names at
// once makes a screen reader drop what comes next (Orca keeps only focus and
// selection of a queue past fifty events), an announcement included.
void makeUnheard(QWidget *parent, const std::function<void()> &make);

// Names a widget for assistive technology. Setting the name it already has
// sends nothing: views that refresh on every keystroke would otherwise send a
// name change each time, and a screen reader may read each one out.
void setSpokenName(QWidget *widget, const QString &name);

// Makes a button that shows and hides a part of the page heard as expandable,
// expanded or collapsed; each change sends a state change. The button's own
// class must be one of ours (Qt's buttons keep Qt's interface).
void setExpanded(QAbstractButton *disclosure, bool expanded);
bool isExpanded(const QAbstractButton *disclosure);

// Makes `list` heard as a list whose items are the widgets `items` gives,
// in its order: a screen reader counts an item's place ("2 of 5") among its
// list's children, and the widget's other children (a drop place, spare
// boxes) would count among them. Its name is the widget's own.
void setAccessibleList(QWidget *list, std::function<QList<QWidget *>()> items);

// Has a screen reader say again the state of the control it is on, after a
// change it would keep quiet about: Orca speaks a radio button's new state
// only when Space chose it, and Return or Enter may choose too. Told as the
// end of a press, which is what happened.
void retellState(QWidget *control);

// Says a text that has just appeared (an error in red, a confirmation) to a
// screen reader, once, as a sighted person sees it appear. `shown` is the
// widget that shows it.
void announce(QWidget *shown, const QString &text);

// Tells a screen reader what an action just did where the screen shows no
// confirmation ("List removed; …"): the same notification that carries the
// errors, without an alert, as nothing appears. `within` is any widget of a
// window that stays open; a sheet that is closing is no such widget.
void announceDone(QWidget *within, const QString &text);

// Shows text in label, hidden when there is none, and announces a text that
// was not already showing.
void showAnnounced(QLabel *label, const std::optional<QString> &text);

} // namespace kesu

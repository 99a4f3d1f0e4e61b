#pragma once

#include "journal/projectmatcher.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QHBoxLayout;
class QKeyEvent;
class QPushButton;
class QScrollArea;

namespace kesu {

class PlainLabel;
class Store;

// Watches every key press of the application for a plain Tab (no Shift,
// Control, Alt or Super) and hands it to accept, which answers whether it used
// the key; a used Tab goes no further. Only a Tab typed into the row's own
// window counts, and only while the row's place in that window is on screen,
// so a hidden panel never takes a Tab meant for another window. Watching
// starts when the handler is made and ends when it is destroyed.
class TabSuggestionHandler : public QObject
{
    Q_OBJECT

public:
    using Accept = std::function<bool()>;

    TabSuggestionHandler(QWidget *row, Accept accept, QObject *parent = nullptr);
    ~TabSuggestionHandler() override;

    // The rule is replaced rather than captured once, so it always sees the
    // host's latest state.
    void setAccept(Accept accept) { m_accept = std::move(accept); }

    static bool isPlainTab(const QKeyEvent &event);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool rowOnScreen() const;

    QPointer<QWidget> m_row;
    Accept m_accept;
};

// The row of projects that a text names, under the text field: a caption and
// one chip per match. A click on a chip, or Tab in the field, selects a
// project; with autoSelect the row also picks the one automatic match by
// itself and withdraws that pick when the text stops pointing to it, back to
// the selection that stood before.
//
// The selection is the host's: the host shows its current value with
// setSelection(), and every choice the row makes arrives as selectionChanged(),
// also one that repeats the current value. A selection is a project's
// upper-case UUID text, the empty text meaning none.
//
// The automatic selection looks at the text at the first setText() and at
// every change of it, and whenever the store's projects change; a host sets
// autoSelect and its selection before the first text. With nothing to show
// the row collapses and takes no room, yet keeps watching Tab.
class ProjectSuggestions : public QWidget
{
    Q_OBJECT

public:
    explicit ProjectSuggestions(Store &store, QWidget *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    QString selection() const { return m_selection; }
    void setSelection(const QString &selection);
    // Hosts pass whether their text field has the focus and dictation is idle.
    bool acceptsTab() const { return m_acceptsTab; }
    void setAcceptsTab(bool accepts) { m_acceptsTab = accepts; }
    bool autoSelect() const { return m_autoSelect; }
    void setAutoSelect(bool autoSelect);

    // Computed afresh on every call from the text and the store's projects.
    QList<ProjectMatch> matches() const;
    // What the row shows: the caption ("" when it shows nothing) and its chips.
    QString caption() const;
    bool hasContent() const { return m_hasContent; }
    QList<QPushButton *> chips() const { return m_chips; }

    // The Tab rule: the next match after the selected one, wrapping; true
    // when it used the key.
    bool acceptTab();
    // A click on a project's chip.
    void choose(const QUuid &projectID);

Q_SIGNALS:
    void selectionChanged(const QString &selection);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void fitChip(QPushButton *chip) const;
    void write(const QString &selection);
    void route();
    void takeAutomatic(const ProjectMatch &match);
    void render();
    static QString signature(const QList<ProjectMatch> &matches);

    Store &m_store;
    QString m_text;
    QString m_selection;
    bool m_acceptsTab = false;
    bool m_autoSelect = false;
    bool m_lookedAtText = false;
    bool m_hasContent = false;
    QString m_lastSignature;
    QString m_lastAutomaticSelection;
    // The selection the row's automatic choice replaced, which comes back
    // when the text stops pointing to the choice.
    QString m_beforeAutomatic;

    PlainLabel *m_caption;
    QScrollArea *m_scroller;
    QWidget *m_chipRow;
    QHBoxLayout *m_chipLayout;
    QList<QPushButton *> m_chips;
    QString m_chipsFor; // what the chips were made from
    TabSuggestionHandler *m_tab;
};

} // namespace kesu

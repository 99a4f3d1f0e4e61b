#pragma once

#include "capture/capturecardlook.h"
#include "capture/capturemenubutton.h"
#include "journal/projectmatcher.h"
#include "journal/quicksyntax.h"
#include "journal/records.h"
#include "platform/settings.h"

#include <QDate>
#include <QDateTime>
#include <QWidget>

#include <functional>
#include <optional>

class QBoxLayout;
class QDateEdit;
class QMenu;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace kesu {

class CaptureEditor;
class CaptureResizeHandle;
class CaptureWindowDragHandle;
class PlainLabel;
class ProjectSuggestions;
class Store;
class SymbolButton;
class SymbolView;
class VoiceCapture;
class VoiceInput;

// The quick-capture view: the card inside the floating panel in which one
// thought is typed or dictated, given a project and a type, and saved.
//
// The draft, the project chosen by hand and the glass look are settings
// (captureDraft, captureProject, captureManualProject, captureGlass) and
// survive a restart; the type, the picked continuation day and the routing
// message live as long as the view, which the coordinator keeps for the whole
// process, so they survive closing and reopening the panel. A successful save
// resets all of them; a refused or failed one changes nothing.
class FloatingCapture : public QWidget
{
    Q_OBJECT

public:
    FloatingCapture(Store &store, VoiceCapture &voice, Settings &settings, QWidget *parent = nullptr);
    ~FloatingCapture() override;

    using CardLook = CaptureCardLook;
    static CardLook cardLook(bool glass, bool reduceTransparency);

    bool glass() const;
    void setGlass(bool glass);
    // This desktop has no such accessibility setting; it stays off unless set.
    bool reduceTransparency() const { return m_reduceTransparency; }
    void setReduceTransparency(bool reduce);

    // The draft. Setting it is the same change as typing it: the editor shows
    // it and the type follows a flag in it. Dictation writes here.
    QString draft() const;
    void setDraft(const QString &text);

    QString project() const;
    bool manuallySelectedProject() const;
    // The project the thought goes to: the one chosen by hand, else the
    // automatic match in the draft.
    std::optional<Project> activeProject() const;
    // The suggestions row's selection: the active project's UUID text, or "".
    // Writing it is a choice by hand.
    QString projectBinding() const;
    void setProjectBinding(const QString &projectID);

    Kind kind() const { return m_kind; }
    // A single type flag in the draft wins over the picked type.
    Kind effectiveKind() const;
    std::optional<Kind> lastShortcutKind() const { return m_lastShortcutKind; }
    std::optional<QDate> continueDate() const { return m_continueDate; }
    // The day a "Continue from here" thought gets: the picked one, else the thread rule's.
    QDateTime continuationDate() const;
    std::optional<QString> routingError() const { return m_routingError; }
    bool focused() const { return m_focused; }

    // The type menu's and the project menu's choices ("" is Unsorted), and the date picker's.
    void pickKind(Kind kind);
    void pickProject(const QString &projectID);
    void pickContinueDate(const QDate &day);

    // Enter in the editor and the Save button.
    void save();
    // Keeps the type in step with a typed flag.
    void updateType();

    // The panel has just been shown and its editor has the keys.
    void panelOpened();

    // A save that a crash cut short leaves its draft set aside in the
    // settings: it becomes the draft again unless its entry reached the
    // journal. Needs the journal loaded; a journal that could not be read
    // leaves it for a later start.
    static void settleInterruptedSave(const Store &store, Settings &settings);

    CaptureEditor *editor() const { return m_editor; }
    ProjectSuggestions *suggestions() const { return m_suggestions; }
    CaptureMenuButton *projectMenu() const { return m_projectMenu; }
    CaptureMenuButton *typeMenu() const { return m_typeMenu; }
    QPushButton *saveButton() const { return m_saveButton; }
    SymbolButton *glassButton() const { return m_glassButton; }
    SymbolButton *closeButton() const { return m_closeButton; }
    QDateEdit *continueOn() const { return m_continueOn; }
    QWidget *continueRow() const { return m_continueRow; }
    QWidget *controls() const { return m_controls; }
    PlainLabel *placeholder() const { return m_placeholder; }
    PlainLabel *routingErrorLabel() const { return m_routingErrorLabel; }
    PlainLabel *storeErrorLabel() const { return m_storeErrorLabel; }
    CaptureWindowDragHandle *dragHandle() const { return m_dragHandle; }
    CaptureResizeHandle *resizeHandle() const { return m_resizeHandle; }

Q_SIGNALS:
    // Escape, the close button, the editor's cancel and a successful save:
    // the panel should go. The coordinator, which owns the panel, does that.
    void dismissRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void buildView();
    void buildHeader(QVBoxLayout *stack);
    void buildEditor(QVBoxLayout *stack);
    void buildControls(QVBoxLayout *stack);
    void fillProjectMenu();
    void setFocused(bool focused);
    void setProjectChoice(const QString &projectID, bool manual, Settings::Write when = Settings::Write::now);
    // What the draft says, read once for each text of it (and list of projects).
    const QuickSyntax &parsedDraft() const;
    const QList<ProjectMatch> &draftMatches() const;
    void draftChanged(const QString &text);
    // Brings every control in line with the state; changes no state.
    void refresh();
    void layoutForSize();
    // Scrolls a row that has just appeared into view, as the card may be too
    // short to show everything at once.
    void reveal(QWidget *row);
    // Gives the keyboard back to the editor once a menu, picker or the
    // dictation button is done with it.
    void focusEditorLater();
    // The store's clock, as every date the journal is given comes from it.
    QDateTime now() const;

    Store &m_store;
    VoiceCapture &m_voice;
    Settings &m_settings;

    bool m_reduceTransparency = false;
    // The draft as the settings hold it, kept here so that a keystroke does
    // not copy a long draft out of them again and again.
    QString m_draft;
    bool m_writingDraft = false;
    mutable std::optional<QuickSyntax> m_parsed;
    mutable std::optional<QList<ProjectMatch>> m_matches;
    Kind m_kind = Kind::note;
    std::optional<QDate> m_continueDate;
    bool m_focused = false;
    std::optional<Kind> m_lastShortcutKind;
    std::optional<QString> m_routingError;

    QScrollArea *m_scroll = nullptr;
    QWidget *m_header = nullptr;
    QWidget *m_titleBlock = nullptr;
    CaptureWindowDragHandle *m_dragHandle = nullptr;
    SymbolButton *m_glassButton = nullptr;
    SymbolButton *m_closeButton = nullptr;
    CaptureEditor *m_editor = nullptr;
    PlainLabel *m_placeholder = nullptr;
    ProjectSuggestions *m_suggestions = nullptr;
    QWidget *m_controls = nullptr;
    QBoxLayout *m_controlsLayout = nullptr;
    CaptureMenuButton *m_projectMenu = nullptr;
    QMenu *m_projectItems = nullptr;
    CaptureMenuButton *m_typeMenu = nullptr;
    QPushButton *m_saveButton = nullptr;
    QWidget *m_continueRow = nullptr;
    QDateEdit *m_continueOn = nullptr;
    PlainLabel *m_routingErrorLabel = nullptr;
    // The dictation row (VoiceInput) goes here, between the routing message
    // and the store's error. Empty, it takes no room.
    VoiceInput *m_voiceInput = nullptr;
    PlainLabel *m_storeErrorLabel = nullptr;
    SymbolView *m_corner = nullptr;
    CaptureResizeHandle *m_resizeHandle = nullptr;
};

} // namespace kesu

/*
 * Builds the quick-capture card's widget tree inside a frameless scroll area, then keeps it in
 * step with the capture state, its width and its focus. buildView creates every widget once, and
 * refresh, resizeEvent and layoutForSize use those widgets, so buildView has to run before them.
 * refresh reads the draft, the voice capture's busy flag, the effective kind, the active project
 * and the routing and store errors, and pushes all of them into the controls. Menus, the calendar
 * and dictation hand the keys back through focusEditorLater. Rows that newly appear are scrolled
 * into view through reveal. Both helpers defer their work to the next event-loop turn.
 */
#include "capture/floatingcapture.h"

#include "capture/capturecardlook.h"
#include "capture/captureeditor.h"
#include "capture/capturehandles.h"
#include "capture/capturepanel.h"
#include "capture/voicecapture.h"
#include "capture/voiceinput.h"
#include "journal/store.h"
#include "journal/uuidtext.h"
#include "ui/accessibility.h"
#include "ui/datefield.h"
#include "ui/look.h"
#include "ui/plainlabel.h"
#include "ui/projectsuggestions.h"
#include "ui/symbols.h"
#include "ui/symbolwidgets.h"
#include "ui/widgets.h"

#include <QCalendarWidget>
#include <QCoreApplication>
#include <QDateEdit>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

// The quick-capture card as the user sees it: its widgets, how they show the
// state, and how the card looks and lays itself out.

namespace kesu {

namespace {

// Below this width the controls stack and the editor gives up more height.
constexpr int narrowWidth = 520;
// Room kept below a row scrolled into view: the card's margin, clear of the resize grip.
constexpr int revealMargin = 22;

// Keeps the move handle over the whole title block whatever its size.
class CoverChild : public QObject
{
public:
    // The filter is parented to the holder, so it is deleted with it. It needs no separate
    // cleanup.
    CoverChild(QWidget *holder, QWidget *cover)
        : QObject(holder)
        , m_cover(cover)
    {
        holder->installEventFilter(this);
    }

protected:
    // Returning false lets the holder handle its own resize as usual. The filter only adds the
    // cover's geometry on top of it.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize) {
            m_cover->setGeometry(static_cast<QWidget *>(watched)->rect());
            // Raising on each resize keeps the cover above any sibling added to the holder after
            // it was made, so the cover still gets the mouse.
            m_cover->raise();
        }
        return false;
    }

private:
    QWidget *m_cover;
};

} // namespace

void FloatingCapture::buildView()
{
    // Labels and the editor read their ink from this palette, so the whole card uses the capture
    // ink instead of the system text colour.
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, Palette::captureInk());
    pal.setColor(QPalette::Text, Palette::captureInk());
    setPalette(pal);

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // A click on the card's background must leave the keys with the editor.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll bar's bottom margin of 36px stays clear of the grip. The grip covers the bottom
    // 31px (26px square, inset 5px), which leaves 5px of room.
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->setWidgetResizable(true);
    m_scroll->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    // A slim indicator that keeps clear of the rounded corners and the resize grip.
    m_scroll->verticalScrollBar()->setStyleSheet(
        QStringLiteral("QScrollBar:vertical { background: transparent; width: 9px; margin: 22px 3px 36px 0; }"
                       "QScrollBar::handle:vertical { background: rgba(0, 0, 0, 70); border-radius: 3px;"
                       " min-height: 24px; }"
                       "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
                       "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }"));

    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    auto *stack = new QVBoxLayout(content);
    // These 22px margins match revealMargin, so a revealed row keeps the same gap to the card's
    // edge as the rest of the content.
    stack->setContentsMargins(22, 22, 22, 22);
    stack->setSpacing(16);

    buildHeader(stack);
    buildEditor(stack);

    auto *hints = new QVBoxLayout;
    hints->setSpacing(4);
    for (const QString &line :
         {QStringLiteral("Enter to save · Shift+Enter for a new line"),
          QStringLiteral("-t thought · -p plan · -i idea · -e experiment · -d done · -c continue")}) {
        auto *hint =
            new PlainLabel(line, textFont(TextStyle::caption2), withOpacity(Palette::captureInk(), 0.68), content);
        hint->setWordWrap(true);
        hints->addWidget(hint);
    }
    stack->addLayout(hints);

    // The suggestions read projects from the same store the project menu lists.
    m_suggestions = new ProjectSuggestions(m_store, content);
    stack->addWidget(m_suggestions);

    buildControls(stack);

    m_continueRow = new QWidget(content);
    auto *continueLayout = new QHBoxLayout(m_continueRow);
    continueLayout->setContentsMargins(0, 0, 0, 0);
    continueLayout->setSpacing(10);
    continueLayout->addWidget(
        new PlainLabel(QStringLiteral("Continue on"), textFont(TextStyle::body), Palette::captureInk(), m_continueRow));
    // This row stays hidden until refresh finds the effective kind is resume.
    m_continueOn = new DateField(m_continueRow);
    m_continueOn->setCalendarPopup(true);
    m_continueOn->setDisplayFormat(QStringLiteral("d MMM yyyy"));
    m_continueOn->setAccessibleName(QStringLiteral("Continue on"));
    // A day is picked from the calendar; the editor keeps the keys.
    m_continueOn->setFocusPolicy(Qt::TabFocus);
    connect(m_continueOn->calendarWidget(), &QCalendarWidget::clicked, this, &FloatingCapture::focusEditorLater);
    connect(m_continueOn->calendarWidget(), &QCalendarWidget::activated, this, &FloatingCapture::focusEditorLater);
    continueLayout->addWidget(m_continueOn);
    continueLayout->addStretch();
    stack->addWidget(m_continueRow);

    // Starts with no text; refresh hands the optional routing error to showAnnounced each time.
    m_routingErrorLabel = new PlainLabel(QString(), textFont(TextStyle::callout), Palette::error(), content);
    m_routingErrorLabel->setWordWrap(true);
    stack->addWidget(m_routingErrorLabel);

    // Dictation reads the draft through draft() and writes it back through setDraft(), so the
    // editor shows its text on the next refresh.
    m_voiceInput = new VoiceInput(
        m_voice, m_settings, [this] { return draft(); }, [this](const QString &text) { setDraft(text); }, content);
    stack->addWidget(m_voiceInput);
    connect(m_voiceInput, &VoiceInput::used, this, [this] {
        reveal(m_voiceInput);
        focusEditorLater();
    });
    // What dictation says (its caption while listening, its error) is shown.
    const auto revealDictation = [this] {
        // Only the voice input that owns the shared capture is scrolled to. It is only scrolled to
        // while recording or while an error is set; a finished recording with no error leaves the
        // scroll where it is.
        if (m_voiceInput->owns() && (m_voice.isRecording() || m_voice.error()))
            reveal(m_voiceInput);
    };
    connect(&m_voice, &VoiceCapture::isRecordingChanged, this, revealDictation);
    connect(&m_voice, &VoiceCapture::errorChanged, this, revealDictation);

    m_storeErrorLabel = new PlainLabel(QString(), textFont(TextStyle::caption), Palette::error(), content);
    m_storeErrorLabel->setWordWrap(true);
    stack->addWidget(m_storeErrorLabel);

    // The stretch keeps the rows packed at the top when the content is shorter than the viewport.
    stack->addStretch(1);
    m_scroll->setWidget(content);
    // setWidget() turns the content's background filling back on, which would
    // cover the card this view paints.
    content->setAutoFillBackground(false);

    // The corner symbol and resize handle are children of the card, not of the scrolled content,
    // so they stay fixed in the corner while the content scrolls. resizeEvent places them.
    m_corner = new SymbolView(QStringLiteral("arrow.up.left.and.arrow.down.right"), 10, this);
    m_corner->setColor(withOpacity(Palette::captureInk(), 0.65));
    m_resizeHandle = new CaptureResizeHandle(this);
    m_resizeHandle->setToolTip(QStringLiteral("Drag this corner to resize · size is remembered"));
}

void FloatingCapture::buildHeader(QVBoxLayout *stack)
{
    QWidget *content = stack->parentWidget();
    m_header = new QWidget(content);
    auto *row = new QHBoxLayout(m_header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);

    // The title block takes the row's spare width (stretch 1), and CoverChild sizes the drag
    // handle to it, so the whole title area moves the window.
    m_titleBlock = new QWidget(m_header);
    auto *title = new QHBoxLayout(m_titleBlock);
    title->setContentsMargins(0, 0, 0, 0);
    title->addWidget(
        new PlainLabel(QStringLiteral("Catch a thought"), serifFont(23), Palette::captureInk(), m_titleBlock));
    title->addStretch();
    auto *grip = new SymbolView(QStringLiteral("line.3.horizontal"), pixelSize(TextStyle::caption), m_titleBlock);
    grip->setColor(withOpacity(Palette::captureInk(), 0.55));
    title->addWidget(grip);
    m_dragHandle = new CaptureWindowDragHandle(m_titleBlock);
    m_dragHandle->setToolTip(QStringLiteral("Drag to move this window"));
    new CoverChild(m_titleBlock, m_dragHandle);
    row->addWidget(m_titleBlock, 1);

    m_glassButton = new SymbolButton(QStringLiteral("circle"), 16, m_header);
    m_glassButton->setColor(Palette::captureInk());
    m_glassButton->setFixedSize(26, 26);
    // Only the glass flag is flipped here; the button's symbol, spoken name and tooltip follow it
    // in refresh.
    connect(m_glassButton, &QToolButton::clicked, this, [this] { setGlass(!glass()); });
    row->addWidget(m_glassButton);

    m_closeButton = new SymbolButton(QStringLiteral("xmark"), 13, m_header);
    m_closeButton->setColor(Palette::captureInk());
    m_closeButton->setFixedSize(26, 26);
    m_closeButton->setToolTip(QStringLiteral("Close and keep draft · Escape"));
    m_closeButton->setAccessibleName(QStringLiteral("Close"));
    connect(m_closeButton, &QToolButton::clicked, this, &FloatingCapture::dismissRequested);
    row->addWidget(m_closeButton);

    stack->addWidget(m_header);
}

void FloatingCapture::buildEditor(QVBoxLayout *stack)
{
    QWidget *content = stack->parentWidget();
    auto *area = new QWidget(content);
    // The editor and placeholder share one grid cell, so the placeholder lies over the empty
    // editor without taking space of its own.
    auto *layers = new QGridLayout(area);
    layers->setContentsMargins(0, 0, 0, 0);
    m_editor = new CaptureEditor(area);
    layers->addWidget(m_editor, 0, 0);
    m_placeholder = new PlainLabel(QStringLiteral("Write a thought… try -i for an idea"), systemFont(19),
                                   Palette::secondary(), area);
    // The placeholder lets clicks through, so a click on it still lands in the editor underneath.
    m_placeholder->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_placeholder->setContentsMargins(4, 5, 0, 0);
    layers->addWidget(m_placeholder, 0, 0, Qt::AlignTop | Qt::AlignLeft);
    m_placeholder->raise();
    stack->addWidget(area);
}

void FloatingCapture::buildControls(QVBoxLayout *stack)
{
    m_controls = new QWidget(stack->parentWidget());
    // A QBoxLayout rather than a fixed H or V layout, so layoutForSize can switch its direction at
    // runtime.
    m_controlsLayout = new QBoxLayout(QBoxLayout::LeftToRight, m_controls);
    m_controlsLayout->setContentsMargins(0, 0, 0, 0);

    m_projectMenu = new CaptureMenuButton(m_controls);
    m_projectItems = new QMenu(m_projectMenu);
    m_projectMenu->setMenu(m_projectItems);
    // Built as it opens, so it always lists the projects as they are.
    connect(m_projectItems, &QMenu::aboutToShow, this, &FloatingCapture::fillProjectMenu);
    connect(m_projectItems, &QMenu::aboutToHide, this, &FloatingCapture::focusEditorLater);
    // Filled once now so the menu has items before its first opening; later openings refill it.
    fillProjectMenu();
    m_controlsLayout->addWidget(m_projectMenu, 1);

    m_typeMenu = new CaptureMenuButton(m_controls);
    auto *types = new QMenu(m_typeMenu);
    // Kinds are fixed, so this menu is built once. Each action captures its own kind by value.
    for (const Kind kind : captureKinds) {
        QAction *item = types->addAction(displayName(kind));
        connect(item, &QAction::triggered, this, [this, kind] { pickKind(kind); });
    }
    m_typeMenu->setMenu(types);
    connect(types, &QMenu::aboutToHide, this, &FloatingCapture::focusEditorLater);
    m_controlsLayout->addWidget(m_typeMenu, 1);

    m_saveButton = new QPushButton(QStringLiteral("Save ↵"), m_controls);
    // The key sign is for the eye; read aloud it is noise.
    m_saveButton->setAccessibleName(QStringLiteral("Save"));
    styleButton(m_saveButton, ButtonStyle::borderedProminent, srgb(0.18, 0.34, 0.23), ControlSize::large);
    m_saveButton->setFocusPolicy(Qt::TabFocus);
    m_saveButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(m_saveButton, &QPushButton::clicked, this, &FloatingCapture::save);
    // The two menus share the spare width (stretch 1 each), while the fixed-size Save button keeps
    // its natural size.
    m_controlsLayout->addWidget(m_saveButton, 0, Qt::AlignLeft | Qt::AlignVCenter);

    stack->addWidget(m_controls);
}

void FloatingCapture::fillProjectMenu()
{
    // Clearing first stops each opening from adding the projects again after the previous list.
    m_projectItems->clear();
    QAction *unsorted = m_projectItems->addAction(QStringLiteral("Unsorted"));
    // An empty id stands for no project.
    connect(unsorted, &QAction::triggered, this, [this] { pickProject(QString()); });
    for (const Project &project : m_store.projects()) {
        // Qt reads an ampersand in action text as a mnemonic marker, so names go through
        // escapeMnemonic first.
        QAction *item = m_projectItems->addAction(escapeMnemonic(project.name));
        // The id is turned to text once and captured by value, so the action still picks the right
        // project however the list changes later.
        const QString id = uuidText(project.id);
        connect(item, &QAction::triggered, this, [this, id] { pickProject(id); });
    }
}

// ---- Showing the state ----

void FloatingCapture::refresh()
{
    // While the voice capture is busy, editing, suggestions, both menus and Save are all disabled.
    const bool busy = m_voice.isBusy();
    const QString text = draft();

    m_editor->setText(text);
    m_editor->setEditingEnabled(!busy);
    // A draft of only spaces hides the placeholder but still counts as blank below. For example, "
    // " shows no placeholder and leaves Save disabled.
    m_placeholder->setVisible(text.isEmpty());

    m_suggestions->setSelection(projectBinding());
    m_suggestions->setText(text, draftMatches());
    // Tab goes to the suggestions only while the card is marked focused (set in showEvent) and
    // dictation is idle.
    m_suggestions->setAcceptsTab(m_focused && !busy);
    m_suggestions->setEnabled(!busy);

    const std::optional<Project> active = activeProject();
    const QString projectName = active ? active->name : QStringLiteral("Unsorted");
    m_projectMenu->controlLabel(projectName, active ? active->symbol : QStringLiteral("folder"), active.has_value());
    setSpokenName(m_projectMenu, QStringLiteral("Project: ") + projectName);
    m_projectMenu->setEnabled(!busy);

    const Kind kind = effectiveKind();
    m_typeMenu->controlLabel(captureLabel(kind), icon(kind), kind != Kind::note);
    setSpokenName(m_typeMenu, QStringLiteral("Type: ") + displayName(kind));
    m_typeMenu->setEnabled(!busy);

    // Not trimmed(): that copies a long draft ending in a space on every key.
    const bool blank = std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.isSpace(); });
    m_saveButton->setEnabled(!blank && !busy);

    const bool continuing = kind == Kind::resume;
    // Reveal only on the hidden-to-shown change, so later refreshes do not keep scrolling back.
    // reveal runs after setVisible, on the next turn, so the row is visible by the time it checks.
    if (continuing && m_continueRow->isHidden())
        reveal(m_continueRow);
    m_continueRow->setVisible(continuing);
    if (kind == Kind::resume) {
        // A date the user picked wins; otherwise the default continuation date is shown.
        const QDate shown = m_continueDate.value_or(continuationDate().date());
        if (m_continueOn->date() != shown) {
            // Blocking signals means that setting the shown date from code sends out no change
            // signal of its own.
            const QSignalBlocker quiet(m_continueOn);
            m_continueOn->setDate(shown);
        }
    }

    // Reveal only a new or changed message, so refreshing with the same error does not pull the
    // scroll back to it on every key.
    if (m_routingError && (m_routingErrorLabel->isHidden() || m_routingErrorLabel->text() != *m_routingError))
        reveal(m_routingErrorLabel);
    showAnnounced(m_routingErrorLabel, m_routingError);
    const std::optional<QString> &storeError = m_store.error();
    if (storeError && (m_storeErrorLabel->isHidden() || m_storeErrorLabel->text() != *storeError))
        reveal(m_storeErrorLabel);
    showAnnounced(m_storeErrorLabel, storeError);

    const bool on = glass();
    m_glassButton->setSymbolName(on ? QStringLiteral("circle.lefthalf.filled") : QStringLiteral("circle"));
    setSpokenName(m_glassButton, on ? QStringLiteral("Use default appearance") : QStringLiteral("Use glass appearance"));
    m_glassButton->setToolTip(on ? QStringLiteral("Glass on · click for default")
                                 : QStringLiteral("Switch to translucent glass"));
    update();
}

void FloatingCapture::layoutForSize()
{
    // For example, at 500px wide the controls stack top to bottom with 8px spacing; at 600px they
    // sit in a row 10px apart.
    const bool narrow = width() < narrowWidth;
    m_controlsLayout->setDirection(narrow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    m_controlsLayout->setSpacing(narrow ? 8 : 10);
    // The editor area gets what is left after the other rows. A 600px-high wide card gives 300px;
    // a 450px-high narrow card gives 50, which is raised to the 76px floor.
    m_editor->parentWidget()->setFixedHeight(std::max(height() - (narrow ? 400 : 300), 76));
}

void FloatingCapture::resizeEvent(QResizeEvent *)
{
    m_scroll->setGeometry(rect());
    layoutForSize();
    // The grip is 26px square, inset 5px from the bottom-right corner. For a 600×500 card it sits
    // at (569, 469).
    const QRect grip(width() - 5 - 26, height() - 5 - 26, 26, 26);
    m_corner->setGeometry(grip);
    m_resizeHandle->setGeometry(grip);
    m_corner->raise();
    // The handle is raised last so it sits above the corner symbol and takes the drag.
    m_resizeHandle->raise();
}

void FloatingCapture::paintEvent(QPaintEvent *)
{
    const auto *panel = qobject_cast<const CapturePanel *>(window());
    const bool compositing = panel && panel->compositing();
    // Without a compositor the panel's shape cuts the corners; the edge follows it.
    QRegion shape;
    // The mask is in panel coordinates; subtracting this view's offset in the panel moves it into
    // the view's own coordinates.
    if (panel && !compositing)
        shape = panel->mask().translated(-mapTo(panel, QPoint(0, 0)));
    QPainter painter(this);
    paintCaptureCard(painter, rect(), cardLook(glass(), m_reduceTransparency), compositing, CapturePanel::cornerRadius,
                     shape);
}

void FloatingCapture::focusEditorLater()
{
    // After the menu or popup has handed the focus back, and only while the
    // panel is the window in front.
    QTimer::singleShot(0, this, [this] {
        // By then the window may have lost activation or the editor may be hidden; either case
        // leaves the focus where it is.
        if (window()->isActiveWindow() && m_editor->isVisible())
            m_editor->textView()->setFocus(Qt::OtherFocusReason);
    });
}

void FloatingCapture::reveal(QWidget *row)
{
    // After the layout has made room for it, on the next turn.
    QTimer::singleShot(0, this, [this, row = QPointer<QWidget>(row)] {
        // The QPointer turns a row deleted before this turn into null, so the scroll is skipped
        // instead of touching a dead widget.
        if (!row || !row->isVisible())
            return;
        // Flushing pending layout requests gives the row its final geometry before the scroll area
        // measures it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        // No horizontal margin, since horizontal scrolling is off; 22px below keeps the row off
        // the card's edge and the grip.
        m_scroll->ensureWidgetVisible(row, 0, revealMargin);
    });
}

void FloatingCapture::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        // Escape is consumed here and goes no further up; other keys go to the base handler.
        Q_EMIT dismissRequested();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void FloatingCapture::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_focused = true;
    // The kind is updated before refresh, so the first refresh after showing labels the type menu
    // and the continue row from the current kind.
    updateType();
    refresh();
}

} // namespace kesu

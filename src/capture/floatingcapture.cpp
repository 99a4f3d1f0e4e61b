#include "capture/floatingcapture.h"

#include "capture/capturecoordinator.h"
#include "capture/captureeditor.h"
#include "capture/capturehandles.h"
#include "capture/capturepanel.h"
#include "capture/materialbackground.h"
#include "capture/projectsuggestions.h"
#include "capture/voiceinput.h"
#include "capture/voicecapture.h"
#include "journal/projectmatcher.h"
#include "journal/quicksyntax.h"
#include "journal/store.h"
#include "journal/threadschedule.h"
#include "journal/uuidtext.h"
#include "platform/notifier.h"
#include "platform/settings.h"
#include "ui/look.h"
#include "ui/symbols.h"
#include "ui/widgets.h"

#include <QDateEdit>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace kesu {

namespace {

const QString keyDraft = QStringLiteral("captureDraft");
const QString keyProject = QStringLiteral("captureProject");
const QString keyManualProject = QStringLiteral("captureManualProject");
const QString keyGlass = QStringLiteral("captureGlass");
const QString keyIncludeWeekends = QStringLiteral("threadIncludeWeekends");

const QString ambiguousProject = QStringLiteral("Several projects match. Press Tab to choose, then Enter.");

// Below this width the controls stack and the editor gives up more height.
constexpr int narrowWidth = 520;

QFont chipTitleFont()
{
    return systemFont(pixelSize(TextStyle::body), QFont::DemiBold);
}

// Sizes of the menu chip, in logical pixels.
constexpr int chipInsetX = 12;
constexpr int chipInsetY = 11;
constexpr int chipSymbol = 16;
constexpr int chipSpacing = 8;
constexpr int chipTrailing = 10;
constexpr int chipMinimumGap = 2;

// Keeps the move handle over the whole title block whatever its size.
class CoverChild : public QObject
{
public:
    CoverChild(QWidget *holder, QWidget *cover)
        : QObject(holder)
        , m_cover(cover)
    {
        holder->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize) {
            m_cover->setGeometry(static_cast<QWidget *>(watched)->rect());
            m_cover->raise();
        }
        return false;
    }

private:
    QWidget *m_cover;
};

} // namespace

// ---- The menu chip ----

CaptureMenuButton::CaptureMenuButton(QWidget *parent)
    : QToolButton(parent)
{
    setPopupMode(QToolButton::InstantPopup);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
}

void CaptureMenuButton::controlLabel(const QString &title, const QString &icon, bool active)
{
    if (title == m_title && icon == m_icon && active == m_active)
        return;
    const bool wider = title != m_title;
    m_title = title;
    m_icon = icon;
    m_active = active;
    if (wider)
        updateGeometry();
    update();
}

QSize CaptureMenuButton::sizeHint() const
{
    const QFontMetrics metrics(chipTitleFont());
    const int content = std::max(metrics.height(), chipSymbol);
    const int width = chipInsetX + chipSymbol + chipSpacing + metrics.horizontalAdvance(m_title) + chipSpacing +
                      chipMinimumGap + chipTrailing + chipInsetX;
    return {width, chipInsetY + content + chipInsetY};
}

QSize CaptureMenuButton::minimumSizeHint() const
{
    const QFontMetrics metrics(chipTitleFont());
    const int shortest = metrics.horizontalAdvance(QStringLiteral("Unsor…"));
    const int width =
        chipInsetX + chipSymbol + chipSpacing + shortest + chipSpacing + chipMinimumGap + chipTrailing + chipInsetX;
    return {width, sizeHint().height()};
}

void CaptureMenuButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal strokeWidth = m_active ? 1.5 : 1.0;
    const QRectF box = QRectF(rect()).adjusted(strokeWidth / 2, strokeWidth / 2, -strokeWidth / 2, -strokeWidth / 2);
    const qreal dim = isEnabled() ? 1.0 : 0.45;

    QPainterPath shape;
    shape.addRoundedRect(box, 9, 9);
    painter.fillPath(shape, m_active ? srgb(0.83, 0.91, 0.82, dim) : QColor(255, 255, 255, int(255 * dim)));
    if (isDown() || (underMouse() && isEnabled()))
        painter.fillPath(shape, QColor(0, 0, 0, isDown() ? 20 : 8));
    painter.strokePath(shape,
                       QPen(m_active ? srgb(0.28, 0.46, 0.3, dim) : QColor(0, 0, 0, int(64 * dim)), strokeWidth));

    const QColor ink = withOpacity(m_active ? srgb(0.1, 0.27, 0.16) : Palette::captureInk(), isEnabled() ? 1 : 0.4);
    const qreal dpr = devicePixelRatioF();
    const int middle = height() / 2;
    painter.drawPixmap(QPoint(chipInsetX, middle - chipSymbol / 2), Symbols::pixmap(m_icon, chipSymbol, ink, dpr));
    const QString trailing = m_active ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("chevron.down");
    const int trailingX = width() - chipInsetX - chipTrailing;
    painter.drawPixmap(QPoint(trailingX, middle - chipTrailing / 2), Symbols::pixmap(trailing, chipTrailing, ink, dpr));

    const QFont font = chipTitleFont();
    painter.setFont(font);
    painter.setPen(ink);
    const int textX = chipInsetX + chipSymbol + chipSpacing;
    const int textWidth = std::max(0, trailingX - chipMinimumGap - chipSpacing - textX);
    const QString shown = QFontMetrics(font).elidedText(m_title, Qt::ElideRight, textWidth);
    painter.drawText(QRect(textX, 0, textWidth, height()), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                     shown);
}

// ---- The card ----

FloatingCapture::CardLook FloatingCapture::cardLook(bool glass, bool reduceTransparency)
{
    const bool frosted = glass && !reduceTransparency;
    // The border follows the setting alone, also where transparency is reduced.
    return CardLook{frosted, srgb(0.98, 0.975, 0.95, frosted ? 0.45 : 0.97), frosted,
                    QColor::fromRgbF(1, 1, 1, glass ? 0.65f : 0.1f)};
}

FloatingCapture::FloatingCapture(Store &store, VoiceCapture &voice, CaptureCoordinator &capture, Settings &settings,
                                 QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_voice(voice)
    , m_capture(capture)
    , m_settings(settings)
{
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, Palette::captureInk());
    pal.setColor(QPalette::Text, Palette::captureInk());
    setPalette(pal);

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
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

    m_suggestions = new ProjectSuggestions(store, content);
    stack->addWidget(m_suggestions);

    buildControls(stack);

    m_continueRow = new QWidget(content);
    auto *continueLayout = new QHBoxLayout(m_continueRow);
    continueLayout->setContentsMargins(0, 0, 0, 0);
    continueLayout->setSpacing(10);
    continueLayout->addWidget(
        new PlainLabel(QStringLiteral("Continue on"), textFont(TextStyle::body), Palette::captureInk(), m_continueRow));
    m_continueOn = new QDateEdit(m_continueRow);
    m_continueOn->setCalendarPopup(true);
    m_continueOn->setDisplayFormat(QStringLiteral("d MMM yyyy"));
    m_continueOn->setAccessibleName(QStringLiteral("Continue on"));
    continueLayout->addWidget(m_continueOn);
    continueLayout->addStretch();
    stack->addWidget(m_continueRow);

    m_routingErrorLabel = new PlainLabel(QString(), textFont(TextStyle::callout), Palette::error(), content);
    m_routingErrorLabel->setWordWrap(true);
    stack->addWidget(m_routingErrorLabel);

    m_voiceInput = new VoiceInput(m_voice, m_settings, [this] { return draft(); },
                                  [this](const QString &text) { setDraft(text); }, content);
    stack->addWidget(m_voiceInput);

    m_storeErrorLabel = new PlainLabel(QString(), textFont(TextStyle::caption), Palette::error(), content);
    m_storeErrorLabel->setWordWrap(true);
    stack->addWidget(m_storeErrorLabel);

    stack->addStretch(1);
    m_scroll->setWidget(content);

    m_corner = new SymbolView(QStringLiteral("arrow.up.left.and.arrow.down.right"), 10, this);
    m_corner->setColor(withOpacity(Palette::captureInk(), 0.65));
    m_resizeHandle = new CaptureResizeHandle(this);
    m_resizeHandle->setToolTip(QStringLiteral("Drag this corner to resize · size is remembered"));

    connect(m_editor, &CaptureEditor::textEdited, this, &FloatingCapture::setDraft);
    connect(m_editor, &CaptureEditor::focusChanged, this, &FloatingCapture::setFocused);
    connect(m_editor, &CaptureEditor::save, this, &FloatingCapture::save);
    connect(m_editor, &CaptureEditor::cancel, &m_capture, &CaptureCoordinator::dismiss);
    connect(m_suggestions, &ProjectSuggestions::selectionChanged, this, &FloatingCapture::setProjectBinding);
    connect(m_continueOn, &QDateEdit::dateChanged, this, &FloatingCapture::pickContinueDate);

    connect(&m_store, &Store::projectsChanged, this, &FloatingCapture::refresh);
    connect(&m_store, &Store::errorChanged, this, &FloatingCapture::refresh);
    connect(&m_voice, &VoiceCapture::isRecordingChanged, this, &FloatingCapture::refresh);
    connect(&m_voice, &VoiceCapture::isPreparingChanged, this, &FloatingCapture::refresh);
    connect(&m_settings, &Settings::changed, this, [this](const QString &key) {
        if (key == keyDraft || key == keyProject || key == keyManualProject || key == keyGlass ||
            key == keyIncludeWeekends)
            refresh();
    });
    connect(&Notifier::defaultCenter(), &Notifier::posted, this, [this](const QString &name, const QVariant &) {
        if (name == CaptureCoordinator::captureOpened)
            opened();
    });

    updateType();
    refresh();
}

FloatingCapture::~FloatingCapture()
{
    // The row stops a dictation it owns as it goes, and this view reacts to
    // the engine: let that happen while the view is still whole.
    delete m_voiceInput;
}

void FloatingCapture::buildHeader(QVBoxLayout *stack)
{
    QWidget *content = stack->parentWidget();
    m_header = new QWidget(content);
    auto *row = new QHBoxLayout(m_header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);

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
    connect(m_glassButton, &QToolButton::clicked, this, [this] { setGlass(!glass()); });
    row->addWidget(m_glassButton);

    m_closeButton = new SymbolButton(QStringLiteral("xmark"), 13, m_header);
    m_closeButton->setColor(Palette::captureInk());
    m_closeButton->setFixedSize(26, 26);
    m_closeButton->setToolTip(QStringLiteral("Close and keep draft · Escape"));
    m_closeButton->setAccessibleName(QStringLiteral("Close"));
    connect(m_closeButton, &QToolButton::clicked, &m_capture, &CaptureCoordinator::dismiss);
    row->addWidget(m_closeButton);

    stack->addWidget(m_header);
}

void FloatingCapture::buildEditor(QVBoxLayout *stack)
{
    QWidget *content = stack->parentWidget();
    auto *area = new QWidget(content);
    auto *layers = new QGridLayout(area);
    layers->setContentsMargins(0, 0, 0, 0);
    m_editor = new CaptureEditor(area);
    layers->addWidget(m_editor, 0, 0);
    m_placeholder = new PlainLabel(QStringLiteral("Write a thought… try -i for an idea"), systemFont(19),
                                   Palette::secondary(), area);
    m_placeholder->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_placeholder->setContentsMargins(4, 5, 0, 0);
    layers->addWidget(m_placeholder, 0, 0, Qt::AlignTop | Qt::AlignLeft);
    m_placeholder->raise();
    stack->addWidget(area);
}

void FloatingCapture::buildControls(QVBoxLayout *stack)
{
    m_controls = new QWidget(stack->parentWidget());
    m_controlsLayout = new QBoxLayout(QBoxLayout::LeftToRight, m_controls);
    m_controlsLayout->setContentsMargins(0, 0, 0, 0);

    m_projectMenu = new CaptureMenuButton(m_controls);
    m_projectItems = new QMenu(m_projectMenu);
    m_projectMenu->setMenu(m_projectItems);
    // Built as it opens, so it always lists the projects as they are.
    connect(m_projectItems, &QMenu::aboutToShow, this, &FloatingCapture::fillProjectMenu);
    fillProjectMenu();
    m_controlsLayout->addWidget(m_projectMenu, 1);

    m_typeMenu = new CaptureMenuButton(m_controls);
    auto *types = new QMenu(m_typeMenu);
    for (const Kind kind : captureKinds) {
        QAction *item = types->addAction(displayName(kind));
        connect(item, &QAction::triggered, this, [this, kind] { pickKind(kind); });
    }
    m_typeMenu->setMenu(types);
    m_controlsLayout->addWidget(m_typeMenu, 1);

    m_saveButton = new QPushButton(QStringLiteral("Save ↵"), m_controls);
    styleButton(m_saveButton, ButtonStyle::borderedProminent, srgb(0.18, 0.34, 0.23), ControlSize::large);
    m_saveButton->setFocusPolicy(Qt::TabFocus);
    m_saveButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(m_saveButton, &QPushButton::clicked, this, &FloatingCapture::save);
    m_controlsLayout->addWidget(m_saveButton, 0, Qt::AlignLeft | Qt::AlignVCenter);

    stack->addWidget(m_controls);
}

void FloatingCapture::fillProjectMenu()
{
    m_projectItems->clear();
    QAction *unsorted = m_projectItems->addAction(QStringLiteral("Unsorted"));
    connect(unsorted, &QAction::triggered, this, [this] { pickProject(QString()); });
    for (const Project &project : m_store.projects()) {
        QAction *item = m_projectItems->addAction(escapeMnemonic(project.name));
        const QString id = uuidText(project.id);
        connect(item, &QAction::triggered, this, [this, id] { pickProject(id); });
    }
}

// ---- State ----

bool FloatingCapture::glass() const
{
    return m_settings.flag(keyGlass, false);
}

void FloatingCapture::setGlass(bool glass)
{
    m_settings.setFlag(keyGlass, glass);
    refresh();
}

void FloatingCapture::setReduceTransparency(bool reduce)
{
    m_reduceTransparency = reduce;
    update();
}

QString FloatingCapture::draft() const
{
    return m_settings.text(keyDraft, QString());
}

void FloatingCapture::setDraft(const QString &text)
{
    if (text == draft())
        return;
    // Written with every key: the file follows a little later.
    m_settings.setText(keyDraft, text, Settings::Write::soon);
    m_routingError.reset();
    updateType();
    refresh();
}

QString FloatingCapture::project() const
{
    return m_settings.text(keyProject, QString());
}

bool FloatingCapture::manuallySelectedProject() const
{
    return m_settings.flag(keyManualProject, false);
}

std::optional<Project> FloatingCapture::activeProject() const
{
    return ProjectMatcher::captureProject(draft(), m_store.projects(), project(), manuallySelectedProject());
}

QString FloatingCapture::projectBinding() const
{
    const std::optional<Project> active = activeProject();
    return active ? uuidText(active->id) : QString();
}

void FloatingCapture::setProjectBinding(const QString &projectID)
{
    pickProject(projectID);
}

void FloatingCapture::setProjectChoice(const QString &projectID, bool manual)
{
    m_settings.setText(keyProject, projectID);
    m_settings.setFlag(keyManualProject, manual);
}

Kind FloatingCapture::effectiveKind() const
{
    return QuickSyntax::parse(draft()).kind.value_or(m_kind);
}

QDateTime FloatingCapture::continuationDate() const
{
    if (m_continueDate)
        return m_continueDate->startOfDay(QTimeZone::systemTimeZone());
    return ThreadSchedule::nextDate(now(), m_settings.flag(keyIncludeWeekends, false));
}

void FloatingCapture::pickKind(Kind kind)
{
    // While dictation writes the draft, a pick could be undone by the next
    // partial transcript bringing a removed flag back.
    if (m_voice.isBusy())
        return;
    const QuickSyntax parsed = QuickSyntax::parse(draft());
    m_lastShortcutKind.reset();
    m_kind = kind;
    if (parsed.kind)
        setDraft(parsed.text);
    refresh();
}

void FloatingCapture::pickProject(const QString &projectID)
{
    if (m_voice.isBusy())
        return;
    setProjectChoice(projectID, true);
    refresh();
}

void FloatingCapture::pickContinueDate(const QDate &day)
{
    if (!day.isValid())
        return;
    m_continueDate = day;
    refresh();
}

void FloatingCapture::updateType()
{
    const QuickSyntax parsed = QuickSyntax::parse(draft());
    if (parsed.kind) {
        m_kind = *parsed.kind;
        m_lastShortcutKind = parsed.kind;
        return;
    }
    if (!m_lastShortcutKind || m_kind != *m_lastShortcutKind)
        return;
    // The flag that set the type was deleted.
    m_kind = Kind::note;
    m_lastShortcutKind.reset();
}

void FloatingCapture::setFocused(bool focused)
{
    m_focused = focused;
    refresh();
}

void FloatingCapture::opened()
{
    m_focused = true;
    // An empty draft starts afresh; a draft carries its project into the new opening.
    if (draft().isEmpty())
        setProjectChoice(QString(), false);
    refresh();
}

void FloatingCapture::save()
{
    if (m_voice.isBusy())
        return;
    const QString text = draft();
    const QuickSyntax parsed = QuickSyntax::parse(text);
    const qsizetype found = ProjectMatcher::matches(text, m_store.projects()).size();
    const std::optional<Project> project = activeProject();
    if (!project && !manuallySelectedProject() && found >= 2) {
        m_routingError = ambiguousProject;
        refresh();
        return;
    }

    Kind kind = m_kind;
    QString body = text;
    if (parsed.kind) {
        kind = *parsed.kind;
        body = QuickSyntax::removingProjectPrefix(parsed.text, project);
    }
    const QDateTime date = kind == Kind::resume ? continuationDate() : now();
    const std::optional<QUuid> projectID = project ? std::optional(project->id) : std::nullopt;
    // A refusal or a failed write leaves everything as it was; the store shows why.
    if (!m_store.add(body, kind, dateStampFrom(date), projectID))
        return;

    m_kind = Kind::note;
    m_lastShortcutKind.reset();
    m_continueDate.reset();
    setProjectChoice(QString(), false);
    setDraft(QString());
    refresh();
    m_capture.dismiss();
}

// ---- Showing the state ----

void FloatingCapture::refresh()
{
    const bool busy = m_voice.isBusy();
    const QString text = draft();

    m_editor->setText(text);
    m_editor->setEditingEnabled(!busy);
    m_placeholder->setVisible(text.isEmpty());

    m_suggestions->setSelection(projectBinding());
    m_suggestions->setText(text);
    m_suggestions->setAcceptsTab(m_focused && !busy);
    m_suggestions->setEnabled(!busy);

    const std::optional<Project> active = activeProject();
    const QString projectName = active ? active->name : QStringLiteral("Unsorted");
    m_projectMenu->controlLabel(projectName, active ? active->symbol : QStringLiteral("folder"), active.has_value());
    m_projectMenu->setAccessibleName(QStringLiteral("Project: ") + projectName);
    m_projectMenu->setEnabled(!busy);

    const Kind kind = effectiveKind();
    m_typeMenu->controlLabel(captureLabel(kind), icon(kind), kind != Kind::note);
    m_typeMenu->setAccessibleName(QStringLiteral("Type: ") + displayName(kind));
    m_typeMenu->setEnabled(!busy);

    m_saveButton->setEnabled(!text.trimmed().isEmpty() && !busy);

    m_continueRow->setVisible(kind == Kind::resume);
    if (kind == Kind::resume) {
        const QDate shown = m_continueDate.value_or(continuationDate().date());
        if (m_continueOn->date() != shown) {
            const QSignalBlocker quiet(m_continueOn);
            m_continueOn->setDate(shown);
        }
    }

    m_routingErrorLabel->setText(m_routingError.value_or(QString()));
    m_routingErrorLabel->setVisible(m_routingError.has_value());
    const std::optional<QString> &storeError = m_store.error();
    m_storeErrorLabel->setText(storeError.value_or(QString()));
    m_storeErrorLabel->setVisible(storeError.has_value());

    const bool on = glass();
    m_glassButton->setSymbolName(on ? QStringLiteral("circle.lefthalf.filled") : QStringLiteral("circle"));
    m_glassButton->setAccessibleName(on ? QStringLiteral("Use default appearance")
                                        : QStringLiteral("Use glass appearance"));
    m_glassButton->setToolTip(on ? QStringLiteral("Glass on · click for default")
                                 : QStringLiteral("Switch to translucent glass"));
    update();
}

void FloatingCapture::layoutForSize()
{
    const bool narrow = width() < narrowWidth;
    m_controlsLayout->setDirection(narrow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    m_controlsLayout->setSpacing(narrow ? 8 : 10);
    m_editor->parentWidget()->setFixedHeight(std::max(height() - (narrow ? 400 : 300), 76));
}

void FloatingCapture::resizeEvent(QResizeEvent *)
{
    m_scroll->setGeometry(rect());
    layoutForSize();
    const QRect grip(width() - 5 - 26, height() - 5 - 26, 26, 26);
    m_corner->setGeometry(grip);
    m_resizeHandle->setGeometry(grip);
    m_corner->raise();
    m_resizeHandle->raise();
}

void FloatingCapture::paintEvent(QPaintEvent *)
{
    const auto *panel = qobject_cast<const CapturePanel *>(window());
    const bool compositing = panel && panel->compositing();
    const qreal radius = CapturePanel::cornerRadius;
    const CardLook look = cardLook(glass(), m_reduceTransparency);

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    MaterialBackground::paint(painter, rect(), look.frosted, compositing, radius);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    painter.fillPath(card, look.fill);
    if (look.gradient) {
        QLinearGradient sheen(rect().topLeft(), rect().bottomRight());
        sheen.setColorAt(0, QColor::fromRgbF(1, 1, 1, 0.24f));
        sheen.setColorAt(1, QColor::fromRgbF(1, 1, 1, 0.04f));
        painter.fillPath(card, sheen);
    }
    painter.strokePath(card, QPen(look.stroke, 1));
}

void FloatingCapture::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        m_capture.dismiss();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void FloatingCapture::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_focused = true;
    updateType();
    refresh();
}

} // namespace kesu

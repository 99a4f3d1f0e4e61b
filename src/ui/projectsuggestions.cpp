#include "ui/projectsuggestions.h"

#include "journal/store.h"
#include "journal/uuidtext.h"
#include "ui/look.h"
#include "ui/plainlabel.h"
#include "ui/symbols.h"
#include "ui/widgets.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <utility>

namespace kesu {

TabSuggestionHandler::TabSuggestionHandler(QWidget *row, Accept accept, QObject *parent)
    : QObject(parent)
    , m_row(row)
    , m_accept(std::move(accept))
{
    qApp->installEventFilter(this);
}

TabSuggestionHandler::~TabSuggestionHandler()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

bool TabSuggestionHandler::isPlainTab(const QKeyEvent &event)
{
    // Caps Lock and the keypad flag do not count as held modifiers.
    constexpr Qt::KeyboardModifiers held = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    return event.key() == Qt::Key_Tab && !(event.modifiers() & held);
}

bool TabSuggestionHandler::rowOnScreen() const
{
    // The row collapses itself when it has nothing to show; its place is on
    // screen while whatever holds it is.
    const QWidget *holder = m_row->parentWidget();
    return holder ? holder->isVisible() : m_row->isVisible();
}

bool TabSuggestionHandler::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType() || !m_row || !m_accept)
        return false;
    if (!isPlainTab(*static_cast<QKeyEvent *>(event)))
        return false;
    // A Tab typed into another window, or while the row is off screen, is
    // never ours, whatever the host last said about accepting it.
    if (static_cast<QWidget *>(watched)->window() != m_row->window() || !rowOnScreen())
        return false;
    return m_accept();
}

ProjectSuggestions::ProjectSuggestions(Store &store, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
{
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(6);

    m_caption = new PlainLabel(QString(), textFont(TextStyle::caption2), Palette::secondary(), this);
    stack->addWidget(m_caption);

    m_scroller = new QScrollArea(this);
    m_scroller->setFrameShape(QFrame::NoFrame);
    m_scroller->setFocusPolicy(Qt::NoFocus);
    m_scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroller->setWidgetResizable(true);
    m_scroller->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_scroller->viewport()->setAutoFillBackground(false);
    m_scroller->setAutoFillBackground(false);
    m_chipRow = new QWidget;
    m_chipRow->setAutoFillBackground(false);
    m_chipLayout = new QHBoxLayout(m_chipRow);
    m_chipLayout->setContentsMargins(0, 0, 0, 0);
    m_chipLayout->addStretch();
    m_scroller->setWidget(m_chipRow);
    // setWidget() turns background filling back on: the row stays see-through.
    m_chipRow->setAutoFillBackground(false);
    stack->addWidget(m_scroller);

    m_tab = new TabSuggestionHandler(
        this, [this] { return acceptTab(); }, this);

    connect(&m_store, &Store::projectsChanged, this, [this] {
        route();
        render();
    });
    render();
}

void ProjectSuggestions::setText(const QString &text)
{
    if (text == m_text && m_lookedAtText)
        return;
    m_text = text;
    m_lookedAtText = true;
    route();
    render();
}

void ProjectSuggestions::setSelection(const QString &selection)
{
    if (selection == m_selection)
        return;
    m_selection = selection;
    render();
}

void ProjectSuggestions::setAutoSelect(bool autoSelect)
{
    m_autoSelect = autoSelect;
    render();
}

QList<ProjectMatch> ProjectSuggestions::matches() const
{
    return ProjectMatcher::matches(m_text, m_store.projects());
}

QString ProjectSuggestions::caption() const
{
    return m_hasContent ? m_caption->text() : QString();
}

bool ProjectSuggestions::acceptTab()
{
    if (!m_acceptsTab)
        return false;
    const QList<ProjectMatch> found = matches();
    if (found.isEmpty())
        return false;
    qsizetype next = 0;
    for (qsizetype i = 0; i < found.size(); ++i) {
        if (uuidText(found.at(i).id()) == m_selection) {
            next = (i + 1) % found.size();
            break;
        }
    }
    write(uuidText(found.at(next).id()));
    return true;
}

void ProjectSuggestions::choose(const QUuid &projectID)
{
    const QString id = uuidText(projectID);
    if (id != m_selection)
        write(id);
}

void ProjectSuggestions::write(const QString &selection)
{
    m_selection = selection;
    render();
    Q_EMIT selectionChanged(selection);
}

QString ProjectSuggestions::signature(const QList<ProjectMatch> &matches)
{
    QStringList pieces;
    for (const ProjectMatch &match : matches)
        pieces.append(uuidText(match.id()) + (match.isName ? QStringLiteral("name") : QStringLiteral("alias")));
    return pieces.join(QLatin1Char(','));
}

void ProjectSuggestions::route()
{
    if (!m_autoSelect)
        return;
    const QList<ProjectMatch> found = matches();
    const QString sig = signature(found);
    const std::optional<ProjectMatch> automatic = ProjectMatcher::automaticMatch(found);
    if (m_selection.isEmpty() && automatic) {
        m_lastSignature = sig;
        takeAutomatic(*automatic);
        return;
    }
    if (sig == m_lastSignature)
        return;
    m_lastSignature = sig;
    if (automatic) {
        // Replaces any selection, one the user made included: the text now
        // points somewhere else.
        takeAutomatic(*automatic);
    } else if (m_selection == m_lastAutomaticSelection) {
        // The text no longer points anywhere: back to what stood before the
        // row chose, which the user or the host made (a step's project), or
        // none.
        m_lastAutomaticSelection.clear();
        const QString before = std::exchange(m_beforeAutomatic, QString());
        if (m_selection != before)
            write(before);
    }
}

void ProjectSuggestions::takeAutomatic(const ProjectMatch &match)
{
    // One automatic choice following another keeps what stood before both.
    if (m_lastAutomaticSelection.isEmpty() || m_selection != m_lastAutomaticSelection)
        m_beforeAutomatic = m_selection;
    m_lastAutomaticSelection = uuidText(match.id());
    write(m_lastAutomaticSelection);
}

void ProjectSuggestions::render()
{
    const QList<ProjectMatch> found = matches();
    const bool content = !found.isEmpty() && !(found.size() == 1 && uuidText(found.first().id()) == m_selection);

    if (found.size() == 1)
        m_caption->setText(m_autoSelect ? QStringLiteral("Project detected automatically")
                                        : QStringLiteral("Suggested project · Tab to select"));
    else
        m_caption->setText(QStringLiteral("Several matches · Tab cycles projects"));

    // New chips only when what they show changes; old ones go later, since a
    // click on one of them may be what brought us here.
    QStringList made;
    for (const ProjectMatch &match : found)
        made.append(uuidText(match.id()) + QLatin1Char('\n') + match.project.name + QLatin1Char('\n') + match.keyword +
                    QLatin1Char('\n') + match.project.symbol + QLatin1Char('\n') +
                    QString::number(match.project.color));
    const QString chipsFor = made.join(QLatin1Char('\t'));
    if (chipsFor != m_chipsFor) {
        m_chipsFor = chipsFor;
        for (QPushButton *chip : std::as_const(m_chips)) {
            chip->hide();
            chip->deleteLater();
        }
        m_chips.clear();
        for (const ProjectMatch &match : found) {
            auto *chip = new QPushButton(m_chipRow);
            const QColor tint = Palette::project(match.project.color);
            chip->setProperty("projectName", match.project.name);
            chip->setProperty("keyword", match.keyword);
            chip->setAccessibleName(match.project.name + QStringLiteral(" · ") + match.keyword);
            chip->setProperty("projectID", uuidText(match.id()));
            chip->setProperty("projectSymbol", match.project.symbol);
            chip->setProperty("tint", tint);
            chip->setFocusPolicy(Qt::NoFocus);
            chip->setIconSize(QSize(14, 14));
            styleButton(chip, ButtonStyle::bordered, tint);
            fitChip(chip);
            const QUuid id = match.id();
            connect(chip, &QPushButton::clicked, this, [this, id] { choose(id); });
            m_chipLayout->insertWidget(m_chipLayout->count() - 1, chip);
            // A child added to a row on screen is shown only on the next
            // turn; until then the layout gives it no room, and the height
            // taken below would be none.
            chip->show();
            m_chips.append(chip);
        }
    }
    for (QPushButton *chip : std::as_const(m_chips)) {
        const bool selected = chip->property("projectID").toString() == m_selection;
        const QString symbol =
            selected ? QStringLiteral("checkmark.circle.fill") : chip->property("projectSymbol").toString();
        if (chip->property("symbolName").toString() != symbol) {
            chip->setProperty("symbolName", symbol);
            chip->setIcon(Symbols::icon(symbol, chip->property("tint").value<QColor>()));
        }
    }
    m_scroller->setFixedHeight(m_chipRow->sizeHint().height());
    m_hasContent = content;
    if (!isWindow())
        setVisible(content);
}

void ProjectSuggestions::fitChip(QPushButton *chip) const
{
    // A name that alone would be wider than the row is shortened with "…",
    // the keyword kept, so no chip runs out of sight.
    const QString name = chip->property("projectName").toString();
    const QString tail = QStringLiteral(" · ") + chip->property("keyword").toString();
    chip->setText(escapeMnemonic(name + tail));
    // Until the row is laid out on screen its width means nothing.
    const int room = m_scroller->viewport()->width();
    if (!m_scroller->isVisible() || room <= 0 || chip->sizeHint().width() <= room)
        return;
    const QFontMetrics metrics = chip->fontMetrics();
    const int chrome = chip->sizeHint().width() - metrics.horizontalAdvance(name + tail);
    const int nameRoom = std::max(0, room - chrome - metrics.horizontalAdvance(tail));
    chip->setText(escapeMnemonic(metrics.elidedText(name, Qt::ElideRight, nameRoom) + tail));
}

void ProjectSuggestions::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    for (QPushButton *chip : std::as_const(m_chips))
        fitChip(chip);
}

void ProjectSuggestions::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    for (QPushButton *chip : std::as_const(m_chips))
        fitChip(chip);
}

} // namespace kesu

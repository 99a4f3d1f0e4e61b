/*
 * Draws one task card and turns mouse, key, drag and accessibility actions into signals. Its
 * height is measured from the wrapped title and up to three lines of details. The handle, title
 * and menu rectangles come from the same constants, so painting and hit testing agree. A drag
 * carries the card's id, and a card disposed during the drag is deleted only after exec returns.
 * Opacity, scale and a travelling flag, set by the list and by the flying copy, decide what is
 * painted.
 */
#include "tasks/view/taskcardview.h"

#include "tasks/taskdrag.h"
#include "ui/look.h"
#include "ui/symbols.h"
#include "ui/textlines.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>

namespace kesu {

namespace {

constexpr int padding = 15;
constexpr int spacing = 10;
constexpr int handleBox = 22; // the symbol and its padding of 5
constexpr int footerHeight = 20;
// Title and details wrap at this width, the card less its side padding.
constexpr int contentWidth = TaskCardView::cardWidth - 2 * padding;
const QString fromNote = QStringLiteral("From a note");

QFont titleFont()
{
    return systemFont(pixelSize(TextStyle::body), QFont::Medium);
}

// The handle only names itself and shows its tip; presses reach the card.
class DragHandle : public QWidget
{
public:
    explicit DragHandle(QWidget *parent)
        : QWidget(parent)
    {
        setToolTip(QStringLiteral("Drag this task"));
        setCursor(Qt::OpenHandCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.drawPixmap(
            5, 5, Symbols::pixmap(QStringLiteral("line.3.horizontal"), 12, Palette::secondary(), devicePixelRatioF()));
    }
};

// A card to assistive technology: an item of its list, named by its title,
// with the two things a click on it does.
class CardAccessible : public QAccessibleWidget
{
public:
    explicit CardAccessible(TaskCardView *card)
        : QAccessibleWidget(card, QAccessible::ListItem)
    {
    }

    TaskCardView *card() const { return static_cast<TaskCardView *>(object()); }

    QStringList actionNames() const override
    {
        // The two card actions lead the list, ahead of whatever the widget base offers.
        return QStringList{pressAction(), showMenuAction()} + QAccessibleWidget::actionNames();
    }

    QString localizedActionDescription(const QString &action) const override
    {
        if (action == pressAction())
            return QStringLiteral("Edit task");
        if (action == showMenuAction())
            return QStringLiteral("Show the task’s actions");
        return QAccessibleWidget::localizedActionDescription(action);
    }

    void doAction(const QString &action) override
    {
        if (action == pressAction())
            card()->openEditor();
        else if (action == showMenuAction())
            card()->openMenu();
        else
            QAccessibleWidget::doAction(action);
    }

    QStringList keyBindingsForAction(const QString &action) const override
    {
        // The keys named here are the ones keyPressEvent handles: Return for the press, and Menu
        // or Shift+F10 for the menu.
        if (action == pressAction())
            return {QKeySequence(Qt::Key_Return).toString(QKeySequence::NativeText)};
        if (action == showMenuAction())
            return {QKeySequence(Qt::Key_Menu).toString(QKeySequence::NativeText),
                    QKeySequence(Qt::SHIFT | Qt::Key_F10).toString(QKeySequence::NativeText)};
        return QAccessibleWidget::keyBindingsForAction(action);
    }
};

QAccessibleInterface *cardInterface(const QString &, QObject *object)
{
    // Any other object gets null, which leaves it to Qt's other factories.
    if (auto *card = qobject_cast<TaskCardView *>(object))
        return new CardAccessible(card);
    return nullptr;
}

} // namespace

TaskCardView::TaskCardView(const TaskCard &card, QWidget *parent)
    : QWidget(parent)
    , m_card(card)
    , m_handle(new DragHandle(this))
{
    // Installed before any card is asked for its interface, and only once.
    static const bool accessible = [] {
        QAccessible::installFactory(cardInterface);
        return true;
    }();
    Q_UNUSED(accessible);
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    m_handle->setGeometry(padding, padding, handleBox, handleBox);
    m_handle->setAccessibleName(QStringLiteral("Drag task: ") + card.title);
    setAccessibleName(card.title);
    setAccessibleDescription(card.details);
    measure();
}

void TaskCardView::setCard(const TaskCard &card)
{
    // An unchanged card does nothing. Only a change in title or details needs a new measure; other
    // fields alter only what is painted.
    if (card == m_card)
        return;
    const bool remeasure = card.title != m_card.title || card.details != m_card.details;
    m_card = card;
    if (remeasure) {
        m_handle->setAccessibleName(QStringLiteral("Drag task: ") + card.title);
        setAccessibleName(card.title);
        setAccessibleDescription(card.details);
        measure();
    }
    update();
}

void TaskCardView::measure()
{
    const QFontMetrics title(titleFont());
    // A title always takes at least one line, so an empty one still leaves room. Three lines at a
    // spacing of 20 give 60.
    m_titleHeight = int(qMax<qsizetype>(1, titleLines().size())) * title.lineSpacing();
    m_detailsHeight = 0;
    if (!m_card.details.isEmpty()) {
        const QFontMetrics caption(textFont(TextStyle::caption));
        m_detailsHeight = int(detailLines().size()) * caption.lineSpacing();
    }
    // With a 40-pixel title and two 16-pixel detail lines: 15+22+10+40+10+32+10+20+15 = 174.
    // Without details, their spacing goes too.
    m_height = padding + handleBox + spacing + m_titleHeight + spacing +
               (m_detailsHeight > 0 ? m_detailsHeight + spacing : 0) + footerHeight + padding;
    // The list reads this height when stacking cards, so every change in text must pass through
    // here.
    resize(cardWidth, m_height);
}

QRect TaskCardView::handleRect() const
{
    return {padding, padding, handleBox, handleBox};
}

QRect TaskCardView::titleRect() const
{
    return {padding, padding + handleBox + spacing, contentWidth, m_titleHeight};
}

QRect TaskCardView::menuRect() const
{
    // The menu square sits at the right end of the footer, starting one pixel above it, 22 pixels
    // wide.
    return {cardWidth - padding - 22, m_height - padding - footerHeight - 1, 22, 22};
}

void TaskCardView::setAppearance(qreal opacity, qreal scale)
{
    // Ticks repeat the same values often, and those cost no repaint.
    if (qFuzzyCompare(opacity, m_opacity) && qFuzzyCompare(scale, m_scale))
        return;
    m_opacity = opacity;
    m_scale = scale;
    // A child widget ignores the painter's opacity, so the handle shows only above 1% opacity and
    // never while travelling. paintEvent draws its symbol whenever it is hidden.
    m_handle->setVisible(opacity > 0.01 && !m_travelling);
    update();
}

void TaskCardView::setTravelling(bool on)
{
    m_travelling = on;
    m_handle->setVisible(!on && m_opacity > 0.01);
    update();
}

QStringList TaskCardView::titleLines() const
{
    return TextLines::layout(m_card.title, titleFont(), contentWidth).lines;
}

QStringList TaskCardView::detailLines() const
{
    return TextLines::layout(m_card.details, textFont(TextStyle::caption), contentWidth, 3).lines;
}

void TaskCardView::paintEvent(QPaintEvent *event)
{
    // Nothing is drawn while the flying copy stands in for the card or while it is fully
    // transparent.
    if (m_opacity <= 0 || m_travelling)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(m_opacity);
    // The scale is taken about the centre, so an entering card grows from its middle.
    if (m_scale != 1) {
        const QPointF c = QRectF(rect()).center();
        p.translate(c);
        p.scale(m_scale, m_scale);
        p.translate(-c);
    }
    QPainterPath shape;
    // The half-pixel inset keeps the 1-pixel border crisp inside the widget.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 11, 11);
    p.fillPath(shape, Qt::white);
    p.setPen(QPen(hasFocus() ? withOpacity(Palette::accent(), 0.7) : QColor(0, 0, 0, 18), hasFocus() ? 2 : 1));
    p.drawPath(shape);

    if (m_handle->isHidden()) // drawn here while the row fades
        p.drawPixmap(
            padding + 5, padding + 5,
            Symbols::pixmap(QStringLiteral("line.3.horizontal"), 12, Palette::secondary(), devicePixelRatioF()));

    p.setPen(Palette::ink());
    p.setFont(titleFont());
    const int titleLine = QFontMetrics(titleFont()).lineSpacing();
    // Only the lines in the part repainted, and a line more either side for
    // a glyph reaching past its line: a long title is many screens tall.
    const QRectF exposed = p.worldTransform().inverted().mapRect(QRectF(event->rect()));
    int titleY = titleRect().top();
    for (const QString &text : titleLines()) {
        // Lines below the exposed part end the loop. Lines above it are skipped but still advance
        // the y position.
        if (titleY > exposed.bottom() + titleLine)
            break;
        if (titleY + 2 * titleLine >= exposed.top())
            p.drawText(QRect(padding, titleY, contentWidth, titleLine), Qt::AlignLeft | Qt::AlignTop, text);
        titleY += titleLine;
    }

    // bottom() is inclusive, so adding 1 gives the title's end; the details follow one spacing
    // below it.
    int y = titleRect().bottom() + 1 + spacing;
    if (m_detailsHeight > 0) {
        p.setPen(Palette::secondary());
        const QFont caption = textFont(TextStyle::caption);
        p.setFont(caption);
        const int line = QFontMetrics(caption).lineSpacing();
        int lineY = y;
        for (const QString &text : detailLines()) {
            p.drawText(QRect(padding, lineY, contentWidth, line), Qt::AlignLeft | Qt::AlignTop, text);
            lineY += line;
        }
        y += m_detailsHeight + spacing;
    }

    // Footer: where the card came from, whether it is done, then its menu.
    int x = padding;
    const int middle = y + footerHeight / 2;
    // The note mark and its label show only for a card made from a note; the check mark then
    // follows them.
    if (m_card.sourceEntryID) {
        p.drawPixmap(x, middle - 6,
                     Symbols::pixmap(QStringLiteral("note.text"), 12, Palette::secondary(), devicePixelRatioF()));
        x += 16;
        const QFont caption2 = textFont(TextStyle::caption2);
        p.setFont(caption2);
        p.setPen(Palette::secondary());
        const int w = QFontMetrics(caption2).horizontalAdvance(fromNote);
        p.drawText(QRect(x, y, w + 2, footerHeight), Qt::AlignLeft | Qt::AlignVCenter, fromNote);
        x += w + 8;
    }
    if (m_card.completedAt)
        p.drawPixmap(
            x, middle - 7,
            Symbols::pixmap(QStringLiteral("checkmark.circle.fill"), 14, Palette::accent(), devicePixelRatioF()));
    const QRect menu = menuRect();
    p.drawPixmap(menu.x() + 4, menu.y() + 4,
                 Symbols::pixmap(QStringLiteral("ellipsis"), 14, Palette::secondary(), devicePixelRatioF()));
}

void TaskCardView::openEditor()
{
    Q_EMIT editRequested();
}

void TaskCardView::openMenu()
{
    // The menu opens below the bottom-left corner of the menu square, in screen coordinates.
    Q_EMIT menuRequested(mapToGlobal(menuRect().bottomLeft()));
}

void TaskCardView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    // A press on the menu opens it at once and starts neither a click nor a drag.
    if (menuRect().contains(event->position().toPoint())) {
        openMenu();
        return;
    }
    m_pressed = true;
    m_pressPos = event->position().toPoint();
}

void TaskCardView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressed || !(event->buttons() & Qt::LeftButton))
        return;
    // Movement shorter than the platform's drag distance stays a click. Past it, the press becomes
    // a drag, and the release no longer opens the editor.
    if ((event->position().toPoint() - m_pressPos).manhattanLength() < QApplication::startDragDistance())
        return;
    m_pressed = false;
    startDrag();
}

void TaskCardView::startDrag()
{
    Q_EMIT dragStarting();
    QPixmap picture = grab();
    auto *drag = new QDrag(this);
    drag->setMimeData(TaskDragPayload::provider(m_card.id));
    drag->setPixmap(picture);
    // The pointer keeps its place on the picture.
    drag->setHotSpot(m_pressPos);
    m_dragging = true;
    // exec runs a nested event loop until the drop, so the list can update and dispose of this
    // card meanwhile.
    drag->exec(Qt::MoveAction);
    m_dragging = false;
    // A card disposed during the drag is deleted only now, after exec has returned.
    if (m_disposed)
        deleteLater();
}

void TaskCardView::dispose()
{
    m_disposed = true;
    hide();
    // Deletion waits while a drag runs, because this card is the QDrag's parent and exec is still
    // running on it.
    if (!m_dragging)
        deleteLater();
}

bool acceptCardMove(QDropEvent *event)
{
    // Every drop target here shares this check. Payloads that fail validation are ignored so no
    // drop is offered; valid ones are accepted as moves.
    if (!TaskCardDrop::validate(event->mimeData())) {
        event->ignore();
        return false;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
    return true;
}

void TaskCardView::dragEnterEvent(QDragEnterEvent *event)
{
    if (acceptCardMove(event))
        Q_EMIT dropHover(true);
}

void TaskCardView::dragMoveEvent(QDragMoveEvent *event)
{
    acceptCardMove(event);
}

void TaskCardView::dragLeaveEvent(QDragLeaveEvent *)
{
    Q_EMIT dropHover(false);
}

void TaskCardView::dropEvent(QDropEvent *event)
{
    Q_EMIT dropHover(false);
    if (acceptCardMove(event))
        Q_EMIT dropped(event->mimeData()->data(TaskDragPayload::type));
}

void TaskCardView::mouseReleaseEvent(QMouseEvent *event)
{
    // A click needs a left press that became neither a drag nor a menu, and it opens the editor
    // only when released over the title.
    const bool click = m_pressed && event->button() == Qt::LeftButton;
    m_pressed = false;
    if (click && titleRect().contains(event->position().toPoint()))
        openEditor();
}

void TaskCardView::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    // Return, Enter and Space open the editor, while Menu and Shift+F10 open the menu. Every other
    // key goes to QWidget, so Tab still moves the focus.
    case Qt::Key_Space:
        openEditor();
        return;
    case Qt::Key_Menu:
        openMenu();
        return;
    case Qt::Key_F10:
        if (event->modifiers() & Qt::ShiftModifier) {
            openMenu();
            return;
        }
        break;
    default:
        break;
    }
    QWidget::keyPressEvent(event);
}

} // namespace kesu

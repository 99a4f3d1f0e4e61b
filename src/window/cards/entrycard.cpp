/*
 * Builds the card that shows one journal entry, along with its two hand-painted buttons. The
 * EntryCard constructor lays out the tick or type picture, the text, the type line and the menu
 * button. showEntry then fills them from the card's copy of the entry, and it creates the date,
 * journey, link and picture rows only the first time an entry needs them. Every action edits the
 * journal through change() and Store::update; the card shows the result only once setEntry hands
 * it the stored entry. The static shapeOf and estimatedHeight guess a card's height from its entry
 * alone, using font measurements taken once. CardImage decodes its picture on first paint and
 * reports a failed decode through a queued signal.
 */
#include "window/cards/entrycard.h"

#include "journal/store.h"
#include "platform/qt/desktopurlopener.h"
#include "ui/accessibility.h"
#include "ui/look.h"
#include "ui/menubutton.h"
#include "ui/plainlabel.h"
#include "ui/symbols.h"
#include "ui/symbolwidgets.h"
#include "ui/widgets.h"
#include "window/cards/thumbnails.h"
#include "window/model/entryrules.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHash>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <array>
#include <cmath>

namespace kesu {

namespace {

namespace Text {
// Fixed menu and row texts. None of them holds an "&", so unlike project names they are added to
// menus without escapeMnemonic.
const QString edit = QStringLiteral("Edit…");
const QString createTaskIn = QStringLiteral("Create task in project");
const QString createProjectFirst = QStringLiteral("Create a project first");
const QString createTask = QStringLiteral("Create task");
const QString nextStep = QStringLiteral("Add next step…");
const QString journey = QStringLiteral("View idea's journey…");
const QString tomorrow = QStringLiteral("Move to tomorrow");
const QString today = QStringLiteral("Move to today");
const QString moveTo = QStringLiteral("Move to project");
const QString unsorted = QStringLiteral("Unsorted");
const QString restore = QStringLiteral("Restore");
const QString archive = QStringLiteral("Archive");
const QString partOfJourney = QStringLiteral("Part of an idea’s journey");
// Names of the icon-only controls, each with the entry it belongs to.
const QString markDone = QStringLiteral("Mark “%1” done");
const QString markNotDone = QStringLiteral("Mark “%1” not done");
const QString moreActions = QStringLiteral("More actions for “%1”");
const QString openPicture = QStringLiteral("Open the picture of “%1”");
} // namespace Text

// The column width shared by the tick and the type picture, with iconSize the symbol drawn inside
// it. estimatedHeight reads these same constants, so a change here must match the constructor's
// layout.
constexpr int iconWidth = 19;
constexpr int iconSize = 17;
// rowSymbol is the symbol size of the journey and link rows. labelGap is the room between a
// CardButton's symbol and its label, used by both sizeHint and paintEvent.
constexpr int rowSymbol = 13;
constexpr int labelGap = 5;
constexpr int menuSymbol = 16;
// The menu button: its symbol with the button's padding, and some more room.
constexpr QSize menuSize(menuSymbol + 4 + 8, menuSymbol + 4 + 4);
// Spacing of the main row. estimatedHeight counts it twice, once between the icon and the text and
// once between the text and the menu, because a hidden icon adds no spacing.
constexpr int mainSpacing = 11;

} // namespace

// ---- A card's button ----

CardButton::CardButton(const QString &symbol, int symbolSize, QWidget *parent)
    : QAbstractButton(parent)
    , m_symbol(symbol)
    , m_symbolSize(symbolSize)
    , m_color(Palette::accent())
{
    setCursor(Qt::PointingHandCursor);
    // The fixed vertical policy keeps each button at its sizeHint height; only its width can
    // change.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void CardButton::setSymbolName(const QString &name)
{
    if (name == m_symbol)
        return;
    m_symbol = name;
    update();
}

void CardButton::setColor(const QColor &color)
{
    m_color = color;
    update();
}

void CardButton::setLabel(const QString &text, const QFont &font)
{
    m_label = text;
    setFont(font);
    // An empty label leaves alone the accessible name the owner set for a symbol-only button.
    if (!text.isEmpty())
        setAccessibleName(text);
    // The label's width feeds sizeHint, so the layout must ask again.
    updateGeometry();
    update();
}

QSize CardButton::sizeHint() const
{
    // Two pixels of padding on every side. For example, a 13-point symbol with a label 100.2 wide
    // gives 2+13+5+101+2 = 123 wide, and the larger of 13 and the font's height plus 4 high.
    const int padding = 2;
    if (m_label.isEmpty())
        return {m_symbolSize + 2 * padding, m_symbolSize + 2 * padding};
    // Rounded up: a width a fraction short elides the last letters.
    const QFontMetricsF metrics(font());
    const int text = int(std::ceil(metrics.horizontalAdvance(m_label)));
    return {padding + m_symbolSize + labelGap + text + padding,
            qMax(m_symbolSize, int(std::ceil(metrics.height()))) + 2 * padding};
}

QSize CardButton::minimumSizeHint() const
{
    const QSize hint = sizeHint();
    // With a label, the minimum is only the symbol plus padding (17 for a 13-point symbol), so a
    // layout may squeeze the button and paintEvent then elides the text.
    return m_label.isEmpty() ? hint : QSize(m_symbolSize + 4, hint.height());
}

void CardButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A disabled button paints its symbol and label at half opacity.
    const QColor color = isEnabled() ? m_color : withOpacity(m_color, 0.5);
    // A pressed button gets a faint dark fill and a focused one an accent outline; both can show
    // at once.
    if (isDown() || hasFocus()) {
        QPainterPath back;
        back.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
        if (isDown())
            painter.fillPath(back, QColor(0, 0, 0, 22));
        if (hasFocus())
            painter.strokePath(back, QPen(withOpacity(Palette::accent(), 0.7), 1.5));
    }
    const int side = m_symbolSize;
    // A symbol alone is centred both ways. With a label, the symbol sits at the left padding, is
    // centred vertically, and is clamped to the top when the button is shorter than the symbol.
    const int x = m_label.isEmpty() ? (width() - side) / 2 : 2;
    const int y = m_label.isEmpty() ? (height() - side) / 2 : qMax(0, (height() - side) / 2);
    painter.drawPixmap(QPoint(x, y), Symbols::pixmap(m_symbol, side, color, devicePixelRatioF()));
    if (m_label.isEmpty())
        return;
    const int textX = x + side + labelGap;
    // The text box runs from after the symbol and gap to 2 pixels short of the right edge, and its
    // width is clamped so it never goes negative.
    const QRect box(textX, 0, qMax(0, width() - textX - 2), height());
    painter.setPen(color);
    painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     fontMetrics().elidedText(m_label, Qt::ElideRight, box.width()));
}

// ---- A card's picture ----

CardImage::CardImage(QWidget *parent)
    : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Height-for-width makes the layout derive the picture's height from the width it gets.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

bool CardImage::setFile(const QString &path)
{
    const std::optional<QString> stamp = Thumbnails::stamp(path);
    // Without a stamp the natural size stays invalid, so setFile answers false and paintEvent
    // draws nothing.
    const QSize natural = stamp ? Thumbnails::naturalSize(*stamp, path) : QSize();
    // The decoded image and the pixmap are dropped only when the path or its stamp differs, so
    // setting the same unchanged file again keeps them.
    if (path != m_path || stamp.value_or(QString()) != m_stamp) {
        m_decoded = QImage();
        m_shown = QPixmap();
    }
    m_path = path;
    m_stamp = stamp.value_or(QString());
    // heightForWidth and sizeHint depend only on the natural size, so geometry is updated only
    // when it changes.
    if (natural != m_natural) {
        m_natural = natural;
        updateGeometry();
    }
    update();
    return m_natural.isValid();
}

int CardImage::heightForWidth(int width) const
{
    // With no picture the height is zero, so an empty image row takes no room.
    if (!m_natural.isValid())
        return 0;
    // For example, a 400×300 picture at width 200 gives a height of 150, and at width 600 gives
    // 450, which is capped to 180.
    return qMin(maxHeight, qRound(qreal(width) * m_natural.height() / m_natural.width()));
}

QSize CardImage::sizeHint() const
{
    if (!m_natural.isValid())
        return {0, 0};
    // Scaled to fit, enlarged too, up to the height limit.
    return {qMax(1, qRound(qreal(maxHeight) * m_natural.width() / m_natural.height())), maxHeight};
}

void CardImage::paintEvent(QPaintEvent *)
{
    if (m_stamp.isEmpty() || !m_natural.isValid())
        return;
    const qreal dpr = devicePixelRatioF();
    // The decoded picture's box, fitted into this button.
    const QSizeF fitted = QSizeF(m_natural).scaled(QSizeF(size()), Qt::KeepAspectRatio);
    // For example, 400×300 fitted into a 240×180 button at pixel ratio 2 gives 480×360 device
    // pixels.
    const QSize pixels = (fitted * dpr).toSize();
    // The pixmap is rescaled only when the target pixel size changes, after a resize or a move to
    // another pixel ratio. The decoded image is kept and reused for each rescale.
    if (m_shown.isNull() || m_shown.size() != pixels) {
        if (m_decoded.isNull())
            m_decoded = Thumbnails::image(m_stamp, m_path, qCeil(maxHeight * dpr));
        if (m_decoded.isNull()) {
            // Decoding is put off until now, so this is where a bad file shows.
            QMetaObject::invokeMethod(this, &CardImage::unreadable, Qt::QueuedConnection);
            return;
        }
        m_shown = QPixmap::fromImage(m_decoded.scaled(pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        // With the ratio set, drawPixmap lays the device-pixel image out at the fitted logical
        // size.
        m_shown.setDevicePixelRatio(dpr);
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The picture is drawn from the top-left corner, not centred, and is clipped to 8-point
    // rounded corners.
    const QRectF box(QPointF(0, 0), fitted);
    QPainterPath clip;
    clip.addRoundedRect(box, 8, 8);
    painter.setClipPath(clip);
    painter.drawPixmap(box.topLeft(), m_shown);
    if (hasFocus()) {
        // With clipping off, the focus ring's full pen width shows rather than only its inner
        // half.
        painter.setClipping(false);
        painter.strokePath(clip, QPen(withOpacity(Palette::accent(), 0.8), 2));
    }
}

// ---- The card ----

EntryCard::EntryCard(Store &store, const Entry &entry, bool showDate, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_entry(entry)
    , m_showDate(showDate)
{
    // Expanding horizontally, so the card fills the width of its list.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // m_rows holds the main row at index 0, then the optional journey and link rows, then the
    // picture just before the trailing stretch.
    m_rows = new QVBoxLayout(this);
    m_rows->setContentsMargins(16, 16, 16, 16);
    m_rows->setSpacing(12);

    auto *main = new QHBoxLayout;
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(mainSpacing);
    // A task's tick is a check box to a screen reader, checked when done;
    // any other kind shows a picture of its type in the same place.
    m_icon = new CardButton(icon(entry.kind), iconSize, this);
    // Checkable so that a click emits toggled. showEntry sets the checked state under a signal
    // blocker, so only a person's toggle reaches toggleCompleted.
    m_icon->setCheckable(true);
    m_icon->setFixedWidth(iconWidth);
    connect(m_icon, &QAbstractButton::toggled, this, &EntryCard::toggleCompleted);
    main->addWidget(m_icon, 0, Qt::AlignTop);
    m_typeIcon = new SymbolView(icon(entry.kind), iconSize, this);
    m_typeIcon->setColor(withOpacity(Palette::accent(), 0.5));
    // The type picture is given the tick button's height, iconSize plus 4, so the text starts at
    // the same height for every kind.
    m_typeIcon->setFixedSize(iconWidth, m_icon->sizeHint().height());
    main->addWidget(m_typeIcon, 0, Qt::AlignTop);

    m_textBlock = new QVBoxLayout;
    m_textBlock->setContentsMargins(0, 0, 0, 0);
    m_textBlock->setSpacing(7);
    m_text = new PlainLabel(QString(), this);
    m_text->setWordWrap(true);
    // Selectable once the pointer comes near: a selectable label lays its
    // text out through a whole text document, which a page of cards would
    // pay for on every card.
    m_text->installEventFilter(this);
    m_textBlock->addWidget(m_text);

    auto *typeLine = new QHBoxLayout;
    typeLine->setContentsMargins(0, 0, 0, 0);
    typeLine->setSpacing(4);
    const QFont caption = textFont(TextStyle::caption);
    m_type = new PlainLabel(QString(), caption, Palette::secondary(), this);
    typeLine->addWidget(m_type, 0, Qt::AlignVCenter);
    m_project = new PlainLabel(QString(), caption, Palette::secondary(), this);
    // A long project name wraps under the type rather than widening the card.
    m_project->setWordWrap(true);
    // The project label takes the stretch, so the type name keeps its natural width.
    typeLine->addWidget(m_project, 1, Qt::AlignVCenter);
    m_textBlock->addLayout(typeLine);
    main->addLayout(m_textBlock, 1);

    m_menuButton = new CardButton(QStringLiteral("ellipsis"), menuSymbol, this);
    m_menuButton->setColor(Palette::ink());
    // The menu button's fixed size is 28×24, as menuSize adds up.
    m_menuButton->setFixedSize(menuSize);
    opensMenus(m_menuButton);
    connect(m_menuButton, &QAbstractButton::clicked, this, &EntryCard::openMenu);
    main->addWidget(m_menuButton, 0, Qt::AlignTop);
    m_rows->addLayout(main);
    // Room beyond what the rows ask for stays below them.
    m_rows->addStretch();

    // A project that is renamed, recoloured or removed shows at once, without a new entry being
    // given.
    connect(&m_store, &Store::projectsChanged, this, &EntryCard::showTypeLine);
    showEntry();
}

namespace {

// The fonts and fixed parts of a card, measured once as the card lays them out.
struct CardMeasures
{
    // Built once per process by cardMeasures' static, so font changes made after the first
    // estimate are not seen.
    QFontMetrics caption{textFont(TextStyle::caption)};
    // Kept at least 1 because guessedLines divides by it.
    int bodyAverage = std::max(1, QFontMetrics(textFont(TextStyle::body)).averageCharWidth());
    int bodyLine = QFontMetrics(textFont(TextStyle::body)).lineSpacing();
    int captionLine = caption.lineSpacing();
    int caption2Line = QFontMetrics(textFont(TextStyle::caption2)).lineSpacing();
    // A row button with a label, as CardButton sizes it.
    int row = std::max(rowSymbol, int(std::ceil(QFontMetricsF(textFont(TextStyle::caption)).height()))) + 4;
    // Each kind's name on the type line.
    std::array<int, 8> kind{};

    CardMeasures()
    {
        for (int k = 0; k < int(kind.size()); ++k)
            kind[k] = caption.horizontalAdvance(displayName(Kind(k)));
    }
};

const CardMeasures &cardMeasures()
{
    static const CardMeasures measures;
    return measures;
}

// Lines of `chars` characters in `paragraphs` paragraphs at the average
// width of a character: a guess, which making the card corrects.
int guessedLines(int chars, int paragraphs, int average, int width)
{
    // For example, 250 characters in 3 paragraphs at an average of 7 in a width of 350: perLine is
    // 50 and breaks is 2. The line count is (250-2+49)/50 = 5, plus 2/2 = 1, so 6 lines. Empty
    // text still counts one line.
    const int perLine = std::max(1, width / average);
    // The newline characters themselves are taken off the character count.
    const int breaks = paragraphs - 1;
    // A paragraph's last line is half empty on average.
    return std::max(paragraphs, (chars - breaks + perLine - 1) / perLine + breaks / 2);
}

} // namespace

int EntryCard::projectAdvance(const QString &name)
{
    // Every list asks for every project at each change: measured once per name.
    static QHash<QString, int> measured;
    // The cache is never cleared; a renamed project simply adds another key. The text measured is
    // "· name" in the caption font, as m_project shows it.
    auto it = measured.find(name);
    if (it == measured.end())
        it = measured.insert(name, cardMeasures().caption.horizontalAdvance(QStringLiteral("· ") + name));
    return *it;
}

EntryCard::Shape EntryCard::shapeOf(const Entry &entry, int projectAdvance, bool showDate)
{
    Shape shape;
    shape.chars = int(entry.text.size());
    shape.paragraphs = int(entry.text.count(u'\n')) + 1;
    shape.project = projectAdvance;
    shape.kind = quint8(entry.kind);
    shape.date = showDate;
    shape.journey = entry.parentID.has_value();
    // A link counts only when linkRow accepts it, the same test that showLink uses.
    shape.link = linkRow(entry.link).has_value();
    // A named picture counts as a full maxHeight row before its file is looked up or decoded.
    shape.image = entry.imageName.has_value();
    return shape;
}

int EntryCard::estimatedHeight(const Shape &shape, int width)
{
    const CardMeasures &m = cardMeasures();
    constexpr int margins = 16;
    constexpr int rowSpacing = 12;
    constexpr int blockSpacing = 7;
    constexpr int iconHeight = iconSize + 4;
    // For example, a width of 400 leaves 400-32-19-22-28 = 299 for the text.
    const int textWidth = std::max(1, width - 2 * margins - iconWidth - 2 * mainSpacing - menuSize.width());

    int block = guessedLines(shape.chars, shape.paragraphs, m.bodyAverage, textWidth) * m.bodyLine;
    int typeLine = m.captionLine;
    if (shape.project > 0) {
        // The project wraps in the room left beside the kind name and the 4-pixel gap. For
        // example, a name 300 wide, a kind name 30 wide and a text width of 299 leave 265, so 2
        // caption lines.
        const int room = std::max(1, textWidth - m.kind.at(shape.kind) - 4);
        typeLine = int((shape.project + room - 1) / room) * m.captionLine;
    }
    block += blockSpacing + typeLine;
    if (shape.date)
        block += blockSpacing + m.caption2Line;
    // The main row is as tall as its tallest part: the text block, the 21-high icon or the 24-high
    // menu button.
    int height = 2 * margins + std::max({block, iconHeight, menuSize.height()});
    // Each optional row adds the row spacing and its own height; a picture counts at its maximum.
    if (shape.journey)
        height += rowSpacing + m.row;
    if (shape.link)
        height += rowSpacing + m.row;
    if (shape.image)
        height += rowSpacing + CardImage::maxHeight;
    return height;
}

bool EntryCard::eventFilter(QObject *watched, QEvent *event)
{
    // Only the first pointer entry matters: once the label is selectable the test fails. The event
    // is passed on, not consumed.
    if (watched == m_text && event->type() == QEvent::Enter &&
        !m_text->textInteractionFlags().testFlag(Qt::TextSelectableByMouse)) {
        m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        m_text->setCursor(Qt::IBeamCursor);
    }
    return QWidget::eventFilter(watched, event);
}

void EntryCard::setEntry(const Entry &entry)
{
    m_entry = entry;
    showEntry();
}

UrlOpener &EntryCard::opener() const
{
    // Without a set opener, links and pictures go to the shared desktop opener.
    return m_opener ? *m_opener : DesktopUrlOpener::shared();
}

void EntryCard::showEntry()
{
    const bool task = m_entry.kind == Kind::task;
    // The quoted text goes into every control name set below.
    const QString quote = quotedForName(m_entry.text);
    m_icon->setVisible(task);
    m_typeIcon->setVisible(!task);
    if (task) {
        m_icon->setSymbolName(m_entry.completed ? QStringLiteral("checkmark.circle.fill") : icon(m_entry.kind));
        // The blocker keeps the programmatic check from emitting toggled, which would otherwise
        // flip the stored entry again through toggleCompleted.
        const QSignalBlocker quiet(m_icon);
        m_icon->setChecked(m_entry.completed);
        setSpokenName(m_icon, (m_entry.completed ? Text::markNotDone : Text::markDone).arg(quote));
    } else {
        m_typeIcon->setSymbolName(icon(m_entry.kind));
        setSpokenName(m_typeIcon, displayName(m_entry.kind));
    }
    setSpokenName(m_menuButton, Text::moreActions.arg(quote));

    QFont body = textFont(TextStyle::body);
    // A done entry is struck through and faded to 55% ink.
    body.setStrikeOut(m_entry.completed);
    m_text->setFont(body);
    m_text->setTextColor(withOpacity(Palette::ink(), m_entry.completed ? 0.55 : 1.0));
    m_text->setText(m_entry.text);

    showTypeLine();

    if (m_showDate) {
        // The date label is made on the first entry shown, and only when the card was built to
        // show dates.
        if (!m_date) {
            m_date = new PlainLabel(QString(), textFont(TextStyle::caption2), Palette::secondary(), this);
            m_textBlock->addWidget(m_date);
        }
        m_date->setText(cardDateText(dateTimeFrom(m_entry.date)));
    }

    // The journey row is made once, the first time an entry has a parent, at index 1 just below
    // the main row; after that it is only shown or hidden.
    if (m_entry.parentID && !m_journey) {
        m_journey = new CardButton(QStringLiteral("point.topleft.down.curvedto.point.bottomright.up"), rowSymbol, this);
        m_journey->setColor(Palette::secondary());
        m_journey->setLabel(Text::partOfJourney, textFont(TextStyle::caption));
        connect(m_journey, &QAbstractButton::clicked, this, &EntryCard::thread);
        m_rows->insertWidget(1, m_journey, 0, Qt::AlignLeft);
    }
    if (m_journey)
        m_journey->setVisible(m_entry.parentID.has_value());

    // The link comes after the journey because showLink chooses its insert index from whether
    // m_journey exists.
    showLink();
    showImage();
}

void EntryCard::showTypeLine()
{
    m_type->setText(displayName(m_entry.kind));
    const std::optional<Project> project = m_store.project(m_entry.projectID);
    // An id that names no project hides the project label.
    m_project->setVisible(project.has_value());
    if (project) {
        m_project->setText(QStringLiteral("· ") + project->name);
        m_project->setTextColor(Palette::project(project->color));
    }
}

void EntryCard::showLink()
{
    const std::optional<LinkRow> row = linkRow(m_entry.link);
    // The URL is kept apart for the click handler and cleared when the row goes, so the hidden
    // button opens nothing.
    m_linkUrl = row ? std::optional(row->url) : std::nullopt;
    if (row && !m_link) {
        m_link = new CardButton(QStringLiteral("link"), rowSymbol, this);
        connect(m_link, &QAbstractButton::clicked, this, [this] {
            if (m_linkUrl)
                opener().open(*m_linkUrl);
        });
        // Placed below the journey row when there is one.
        m_rows->insertWidget(m_journey ? 2 : 1, m_link, 0, Qt::AlignLeft);
    }
    if (!m_link)
        return;
    // A link that goes away keeps its old label but is hidden.
    if (row)
        m_link->setLabel(row->title, textFont(TextStyle::caption));
    m_link->setVisible(row.has_value());
}

void EntryCard::showImage()
{
    // The picture's path exists only when the entry names a picture and the store resolves that
    // name.
    const std::optional<QString> path = m_entry.imageName ? m_store.imageURL(*m_entry.imageName) : std::nullopt;
    if (path && !m_image) {
        m_image = new CardImage(this);
        connect(m_image, &QAbstractButton::clicked, this,
                [this] { opener().open(QUrl::fromLocalFile(m_image->path())); });
        connect(m_image, &CardImage::unreadable, m_image, &QWidget::hide);
        // Inserted just before the trailing stretch, so the picture is always the last row.
        m_rows->insertWidget(m_rows->count() - 1, m_image, 0, Qt::AlignLeft);
    }
    if (!m_image)
        return;
    m_image->setAccessibleName(Text::openPicture.arg(quotedForName(m_entry.text)));
    // setFile is called only when there is a path. Without one the old file stays set but the
    // picture is hidden.
    m_image->setVisible(path && m_image->setFile(*path));
}

QMenu *EntryCard::makeMenu(QWidget *parent)
{
    // Rebuilt on every opening, so the project lists match the store at that moment.
    auto *menu = new QMenu(parent);
    menu->addAction(Text::edit, this, &EntryCard::edit);
    const QList<Project> &projects = m_store.projects();
    if (!m_entry.projectID) {
        QMenu *create = menu->addMenu(Text::createTaskIn);
        // With no projects, the submenu holds one disabled hint instead.
        if (projects.isEmpty())
            create->addAction(Text::createProjectFirst)->setEnabled(false);
        for (const Project &project : projects) {
            const QUuid id = project.id;
            // Escaped so that an "&" in a project name shows as typed. The id is captured by value
            // for the later click.
            create->addAction(escapeMnemonic(project.name), this, [this, id] { requestTask(id); });
        }
    } else {
        // Also for an id that names no project: the window falls back on its own.
        const QUuid id = *m_entry.projectID;
        menu->addAction(Text::createTask, this, [this, id] { requestTask(id); });
    }
    menu->addAction(Text::nextStep, this, &EntryCard::follow);
    menu->addAction(Text::journey, this, &EntryCard::thread);
    // Moving by day is offered for tasks only.
    if (m_entry.kind == Kind::task) {
        menu->addAction(Text::tomorrow, this, &EntryCard::moveToTomorrow);
        menu->addAction(Text::today, this, &EntryCard::moveToToday);
    }
    QMenu *move = menu->addMenu(Text::moveTo);
    move->addAction(Text::unsorted, this, [this] { moveToProject(std::nullopt); });
    for (const Project &project : projects) {
        const QUuid id = project.id;
        move->addAction(escapeMnemonic(project.name), this, [this, id] { moveToProject(id); });
    }
    // Archive or Restore, chosen from the card's copy of the entry.
    menu->addAction(m_entry.archived ? Text::restore : Text::archive, this, &EntryCard::toggleArchived);
    return menu;
}

void EntryCard::openMenu()
{
    QMenu *menu = makeMenu(this);
    // The menu deletes itself once closed; as the card's child, it also goes with the card.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The menu opens at the menu button's bottom-left corner.
    popUpMenu(menu, m_menuButton, m_menuButton->mapToGlobal(QPoint(0, m_menuButton->height())));
}

bool EntryCard::change(const std::function<void(Entry &)> &edit)
{
    // The store publishes the result; the window hands the card the stored entry.
    return m_store.update(m_entry, edit);
}

void EntryCard::toggleCompleted()
{
    // Only tasks have a completion state to flip.
    if (m_entry.kind != Kind::task)
        return;
    // The flip is applied to the stored entry the store passes in, not to the card's copy.
    change([](Entry &stored) { stored.completed = !stored.completed; });
}

QDateTime EntryCard::now() const
{
    return dateTimeFrom(m_store.now());
}

void EntryCard::moveToTomorrow()
{
    // Both dates come from the store's clock through now().
    const DateStamp date = dateStampFrom(tomorrowFrom(now()));
    change([date](Entry &stored) { stored.date = date; });
}

void EntryCard::moveToToday()
{
    const DateStamp date = dateStampFrom(now());
    change([date](Entry &stored) { stored.date = date; });
}

void EntryCard::moveToProject(const std::optional<QUuid> &projectID)
{
    change([projectID](Entry &stored) { stored.projectID = projectID; });
}

void EntryCard::toggleArchived()
{
    // Read from the card's copy before the change, to choose which announcement to make.
    const bool archiving = !m_entry.archived;
    // Said from the window: the card may leave the page with the change.
    QWidget *window = this->window();
    // The announcement is made only when the store accepted the change.
    if (change([](Entry &stored) { stored.archived = !stored.archived; }))
        announceDone(window, archiving ? QStringLiteral("Entry archived") : QStringLiteral("Entry restored"));
}

void EntryCard::requestTask(const QUuid &projectID)
{
    Q_EMIT makeTask(projectID);
}

void EntryCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 12, 12);
    // The card's background is white at 85% opacity with 12-point rounded corners and no outline.
    painter.fillPath(shape, QColor::fromRgbF(1, 1, 1, 0.85f));
}

} // namespace kesu

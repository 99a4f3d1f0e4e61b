/*
 * Builds the inbox card for one fetched excerpt: a header with the source and capture date, a
 * marker for report-role excerpts, the title, the excerpt body cut to a few lines, and the
 * buttons. Review, Dismiss and Source clicks are passed on as the card's own signals; Source
 * appears only for an address FetchLists can open. ExcerptText keeps the whole text, caches its
 * line cut per width, shows only those lines after each resize and becomes selectable on first
 * hover. OneLineText draws any text on a single line, whitespace collapsed and elided to the width
 * it gets.
 */
#include "fetch/view/excerptcard.h"

#include "fetch/fetchlists.h"
#include "fetch/view/fetchparts.h"
#include "ui/accessibility.h"
#include "ui/plainlabel.h"
#include "ui/symbolwidgets.h"
#include "ui/textlines.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace kesu {

namespace {

namespace Text {
const QString captured = QStringLiteral("Captured ");
const QString report = QStringLiteral("AI report · review before keeping");
const QString review = QStringLiteral("Review & keep");
const QString dismiss = QStringLiteral("Dismiss");
const QString source = QStringLiteral("Source");
// The card's buttons as a screen reader hears them, with the excerpt they act on.
const QString reviewExcerpt = QStringLiteral("Review & keep “%1”");
const QString dismissExcerpt = QStringLiteral("Dismiss “%1”");
const QString sourceOfExcerpt = QStringLiteral("Source of “%1”");
} // namespace Text

// Passed to TextLines::layout as the most lines an excerpt body shows.
constexpr int excerptLines = 6;

// An excerpt cut to its first lines at the width it is given, as every
// line-limited label cuts them. Long words break anywhere, so an address
// never runs out of the card. Selectable once the pointer comes near, as a
// selectable label lays its text out through a whole document.
class ExcerptText : public QLabel
{
public:
    ExcerptText(const QString &text, const QFont &font, QWidget *parent)
        : QLabel(parent)
        , m_full(text)
    {
        setTextFormat(Qt::PlainText);
        setFont(font);
        setObjectName(QStringLiteral("excerptText"));
        // Keeps the whole excerpt on the widget, since text() holds only the lines shown.
        setProperty("fullText", text);
        setAlignment(Qt::AlignLeft | Qt::AlignTop);
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        // Lets layouts ask for a height per width, which the cut lines need.
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    bool hasHeightForWidth() const override { return true; }
    // The box is 1 << 20 tall so the measure is never limited by height; empty text still takes
    // one line of height. The width floor of 20 matches lines().
    int heightForWidth(int width) const override
    {
        // Measured as the label draws it, so the last line is never clipped.
        const QRect bounds = fontMetrics().boundingRect(QRect(0, 0, std::max(width, 20), 1 << 20),
                                                        Qt::AlignLeft | Qt::AlignTop, lines(width).join(u'\n'));
        return std::max(bounds.height(), fontMetrics().height());
    }
    // Before the first layout the width is 0, so 200 stands in for it.
    QSize sizeHint() const override { return {200, heightForWidth(width() > 0 ? width() : 200)}; }
    QSize minimumSizeHint() const override { return {60, fontMetrics().lineSpacing()}; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        // The shown text follows the width, and is replaced only when the cut differs from what is
        // shown.
        const QString shown = lines(width()).join(u'\n');
        if (shown != text())
            setText(shown);
    }
    void changeEvent(QEvent *event) override
    {
        // The cut depends on the font, so a font change empties the cache.
        if (event->type() == QEvent::FontChange)
            m_linesWidth = -1;
        QLabel::changeEvent(event);
    }
    void enterEvent(QEnterEvent *event) override
    {
        // Selection is switched on once, on first hover, and stays on.
        if (!textInteractionFlags().testFlag(Qt::TextSelectableByMouse)) {
            setTextInteractionFlags(Qt::TextSelectableByMouse);
            setCursor(Qt::IBeamCursor);
        }
        QLabel::enterEvent(event);
    }

private:
    // Laid out once per width: a page relayout asks every card again.
    const QStringList &lines(int width) const
    {
        // Widths below 20 all count as 20, so very narrow layouts still get lines and share one
        // cache entry.
        width = std::max(width, 20);
        if (width != m_linesWidth) {
            m_lines = TextLines::layout(m_full, font(), width, excerptLines).lines;
            m_linesWidth = width;
        }
        return m_lines;
    }

    QString m_full;
    // Mutable because the cache is filled from const size queries.
    mutable QStringList m_lines;
    mutable int m_linesWidth = -1;
};

} // namespace

using FetchParts::caption;
using FetchParts::pushButton;

ExcerptCard::ExcerptCard(const FetchedIdea &idea, QWidget *parent)
    : RoundedBox(parent)
{
    setObjectName(QStringLiteral("fetchedCard"));
    // Ties the card to its record by id, a property set for other code to read.
    setProperty("ideaID", idea.id);
    setFill(withOpacity(Qt::white, 0.8));
    setRadius(16);
    auto *rows = new QVBoxLayout(this);
    rows->setContentsMargins(20, 20, 20, 20);
    rows->setSpacing(12);

    auto *top = new QHBoxLayout;
    auto *source =
        new SymbolLabel(QStringLiteral("bubble.left"), FetchLists::cardLabel(idea.source), TextStyle::body, this);
    source->setObjectName(QStringLiteral("sourceLabel"));
    source->setColor(Palette::ink());
    top->addWidget(source);
    top->addStretch();
    top->addWidget(caption(Text::captured + FetchLists::dateText(idea.capturedAt), this, false));
    rows->addLayout(top);

    // role is optional; the comparison holds only when a role is present and equal to "report".
    if (idea.role == QStringLiteral("report")) {
        auto *report = new SymbolLabel(QStringLiteral("info.circle"), Text::report, TextStyle::caption, this);
        report->setObjectName(QStringLiteral("reportLabel"));
        report->setColor(Palette::secondary());
        rows->addWidget(report);
    }

    auto *title = caption(idea.title, this);
    title->setObjectName(QStringLiteral("ideaTitle"));
    rows->addWidget(title);

    auto *text = new ExcerptText(idea.text, textFont(TextStyle::body), this);
    QPalette pal = text->palette();
    pal.setColor(QPalette::WindowText, Palette::ink());
    text->setPalette(pal);
    rows->addWidget(text);

    // One quote of the excerpt names all three buttons for screen readers.
    const QString quote = quotedForName(idea.text);
    auto *buttons = new QHBoxLayout;
    auto *keep = pushButton(Text::review, ButtonStyle::borderedProminent, Palette::accent(), this);
    keep->setAccessibleName(Text::reviewExcerpt.arg(quote));
    keep->setObjectName(QStringLiteral("reviewButton"));
    connect(keep, &QPushButton::clicked, this, &ExcerptCard::reviewRequested);
    buttons->addWidget(keep);
    auto *dismiss = pushButton(Text::dismiss, ButtonStyle::plain, Palette::ink(), this);
    dismiss->setObjectName(QStringLiteral("dismissButton"));
    dismiss->setAccessibleName(Text::dismissExcerpt.arg(quote));
    connect(dismiss, &QPushButton::clicked, this, &ExcerptCard::dismissRequested);
    buttons->addWidget(dismiss);
    // The Source button exists only when openableSource yields an address; the click hands on a
    // copy of it.
    if (const std::optional<QUrl> url = FetchLists::openableSource(idea.sourceURL)) {
        auto *link = pushButton(Text::source, ButtonStyle::plain, Palette::accent(), this);
        link->setObjectName(QStringLiteral("sourceLink"));
        link->setAccessibleName(Text::sourceOfExcerpt.arg(quote));
        link->setCursor(Qt::PointingHandCursor);
        link->setToolTip(url->toDisplayString());
        connect(link, &QPushButton::clicked, this, [this, url = *url] { Q_EMIT sourceRequested(url); });
        buttons->addWidget(link);
    }
    buttons->addStretch();
    rows->addLayout(buttons);
}

OneLineText::OneLineText(const QString &text, QWidget *parent)
    : QLabel(text, parent)
{
    setTextFormat(Qt::PlainText);
    // Ignored width lets layouts shrink the label below its text; paintEvent then elides instead
    // of clipping.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

QSize OneLineText::minimumSizeHint() const
{
    return {40, fontMetrics().height()};
}

QSize OneLineText::sizeHint() const
{
    // Measured once per text and font: an excerpt may be half a megabyte.
    return {TextLines::naturalWidth(flat(), font()) + 2, fontMetrics().height()};
}

void OneLineText::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    // Elided afresh to the current width on every paint.
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, TextLines::elided(flat(), font(), width()));
}

QString OneLineText::flat() const
{
    // simplified turns line breaks and runs of spaces into single spaces, so "a\n  b" draws as "a
    // b".
    return text().simplified();
}

} // namespace kesu

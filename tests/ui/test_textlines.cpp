// How user text breaks into lines: at word boundaries while words fit, and
// anywhere inside a word that is wider than the whole line.
#include "ui/look.h"
#include "ui/plainlabel.h"
#include "ui/textlines.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QtTest>

using namespace kesu;

class TestTextLines : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void breaksOnlyWhereItMust_data();
    void breaksOnlyWhereItMust();
    void aLimitEndsInAnEllipsis();
    void labelNeverWidensPastItsBox();
    void askedAgainTheAnswerIsTheSame();
    void labelDrawsItsLinesAsText_data();
    void labelDrawsItsLinesAsText();
    void selectableLabelStopsPainting();
    void ordinaryTextsWrapAtWords_data();
    void ordinaryTextsWrapAtWords();
    void longTextsLoseNothing_data();
    void longTextsLoseNothing();
    void aLimitTakesTheFirstLinesOfTheWhole_data();
    void aLimitTakesTheFirstLinesOfTheWhole();
    void selectableLabelWrapsAsItsLines_data();
    void selectableLabelWrapsAsItsLines();
    void tallLabelPaintsTheLinesInView();
    void elidedAsTheWholeLine_data();
    void elidedAsTheWholeLine();
};

namespace {

QFont body()
{
    return textFont(TextStyle::body);
}

// Wide enough for about this many average characters.
int widthOf(int characters)
{
    return characters * QFontMetrics(body()).averageCharWidth();
}

// Lines as Qt lays out the text itself, at word boundaries and inside a word
// only where it must: what a text without very long runs always showed.
QStringList wordWrapped(const QString &text, const QFont &font, int width)
{
    QString flat = text;
    flat.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(flat, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(qMax(1, width));
        lines.append(flat.mid(line.textStart(), line.textLength()).remove(QChar::LineSeparator));
    }
    layout.endLayout();
    return lines;
}

// Letters and digits with no place to break a line between them, as in a
// key or a picture encoded as text.
QString encoded(int length)
{
    QString text;
    text.reserve(length);
    const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");
    for (int i = 0; i < length; ++i)
        text.append(alphabet.at((i * 7 + i / 64) % alphabet.size()));
    return text;
}

QString sentences(int length)
{
    const QString sentence = QStringLiteral("Sow the beans along the south fence before the rain comes back. ");
    QString text;
    while (text.size() < length)
        text += sentence;
    return text.left(length);
}

} // namespace

void TestTextLines::breaksOnlyWhereItMust_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("characters");
    QTest::addColumn<int>("minimumLines");
    QTest::addColumn<bool>("wordsKept"); // every word that fits a line stays whole

    const QString url = QStringLiteral("https://example.org/") + QString(60, QLatin1Char('a')) + QStringLiteral("/b");
    QTest::newRow("short text, one line") << QStringLiteral("Sow the beans") << 30 << 1 << true;
    QTest::newRow("sentence wraps at spaces") << QStringLiteral("Sow the beans along the south fence before rain")
                                              << 15 << 3 << true;
    QTest::newRow("run of one letter") << QString(200, QLatin1Char('x')) << 20 << 8 << false;
    QTest::newRow("link after a word") << QStringLiteral("see ") + url << 20 << 3 << false;
    QTest::newRow("path") << QStringLiteral("/home/ann/projects/garden/notes/2026/december/beds-and-fences.md") << 12
                          << 4 << false;
    QTest::newRow("line breaks stay") << QStringLiteral("one\ntwo\nthree") << 30 << 3 << true;
    QTest::newRow("narrower than a letter") << QStringLiteral("abc") << 0 << 1 << false;
}

void TestTextLines::breaksOnlyWhereItMust()
{
    QFETCH(QString, text);
    QFETCH(int, characters);
    QFETCH(int, minimumLines);
    QFETCH(bool, wordsKept);

    const int width = qMax(1, widthOf(characters));
    const TextLines t = TextLines::layout(text, body(), width);
    QVERIFY2(t.lines.size() >= minimumLines, qPrintable(t.lines.join(QLatin1Char('|'))));
    // Nothing is lost or added: the lines put back together are the text.
    QString joined = t.lines.join(QString());
    QString plain = text;
    plain.remove(QLatin1Char('\n'));
    QCOMPARE(joined.remove(QLatin1Char(' ')), plain.remove(QLatin1Char(' ')));
    // No line is wider than the box, unless a single character is.
    const QFontMetricsF metrics(body());
    for (const QString &line : t.lines) {
        if (line.size() > 1)
            QVERIFY2(metrics.horizontalAdvance(line.trimmed()) <= width + 0.5, qPrintable(line));
    }
    if (wordsKept) {
        for (const QString &line : t.lines)
            for (const QString &word : line.split(QLatin1Char(' '), Qt::SkipEmptyParts))
                QVERIFY2(text.split(QRegularExpression(QStringLiteral("\\s"))).contains(word), qPrintable(word));
    }
}

void TestTextLines::aLimitEndsInAnEllipsis()
{
    struct Case
    {
        const char *name;
        QString text;
        int maxLines;
        int lines;
        bool ellipsis;
    };
    const QList<Case> cases = {
        {"fits in the limit", QStringLiteral("To do"), 2, 1, false},
        {"words over two lines", QStringLiteral("A list whose title runs on and on over many lines of the column"), 2,
         2, true},
        {"one long word", QString(120, QLatin1Char('w')), 2, 2, true},
        {"exactly two lines", QStringLiteral("one\ntwo"), 2, 2, false},
        {"no limit", QString(120, QLatin1Char('w')), 0, 6, false},
    };
    const int width = widthOf(20);
    for (const Case &c : cases) {
        const TextLines t = TextLines::layout(c.text, body(), width, c.maxLines);
        if (c.maxLines > 0)
            QVERIFY2(t.lines.size() == c.lines, c.name);
        else
            QVERIFY2(t.lines.size() >= c.lines, c.name);
        QVERIFY2(t.lines.last().endsWith(QStringLiteral("…")) == c.ellipsis, c.name);
        QVERIFY2(QFontMetricsF(body()).horizontalAdvance(t.lines.last()) <= width + 0.5, c.name);
    }
}

// Lines laid out before are remembered: asked again, in another order, in
// another font or with another limit, each answer is that of its own question.
void TestTextLines::askedAgainTheAnswerIsTheSame()
{
    const QString text = QStringLiteral("Sow the beans along the south fence before the rain comes back on Friday");
    QFont large = body();
    large.setPixelSize(3 * QFontInfo(body()).pixelSize());
    const struct
    {
        QFont font;
        int width;
        int maxLines;
    } questions[] = {
        {body(), widthOf(30), 0}, {body(), widthOf(12), 0}, {large, widthOf(30), 0},
        {body(), widthOf(12), 2}, {large, widthOf(12), 0}, {body(), widthOf(200), 0},
    };
    QList<QStringList> first;
    for (const auto &q : questions)
        first.append(TextLines::layout(text, q.font, q.width, q.maxLines).lines);
    for (int i = int(std::size(questions)) - 1; i >= 0; --i) {
        const auto &q = questions[i];
        QCOMPARE(TextLines::layout(text, q.font, q.width, q.maxLines).lines, first.at(i));
        // No line wider than the box in its own font, the last of a limit ending in "…".
        for (const QString &line : first.at(i))
            QVERIFY2(QFontMetricsF(q.font).horizontalAdvance(line.trimmed()) <= q.width + 0.5, qPrintable(line));
    }
    QCOMPARE(first.at(5).size(), 1);
    QVERIFY(first.at(2).size() > first.at(0).size());
    QCOMPARE(first.at(3).size(), 2);
    QVERIFY(first.at(3).last().endsWith(QStringLiteral("…")));
    QVERIFY(TextLines::naturalWidth(text, large) > TextLines::naturalWidth(text, body()));
}

void TestTextLines::labelDrawsItsLinesAsText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QFont>("font");
    QTest::addColumn<int>("alignment");
    QTest::addColumn<int>("characters");

    QFont struck = body();
    struck.setStrikeOut(true);
    QFont serif = serifFont(22);
    const QString sentence = QStringLiteral("Sow the beans along the south fence, then <b>water</b> & wait: Café Straße");
    QTest::newRow("body") << sentence << body() << int(Qt::AlignLeft) << 20;
    QTest::newRow("struck through") << sentence << struck << int(Qt::AlignLeft) << 20;
    QTest::newRow("struck through, long lines")
        << QStringLiteral("Entry 297 about Donaudampfschifffahrtsgesellschaftskapitänswitwe and more words here")
        << struck << int(Qt::AlignLeft) << 120;
    // The text it painted first, only struck through now, as a plan ticked done.
    QTest::newRow("same text, struck through")
        << QStringLiteral("something else first") << struck << int(Qt::AlignLeft) << 20;
    QTest::newRow("serif") << sentence << serif << int(Qt::AlignLeft) << 30;
    QTest::newRow("centred") << sentence << body() << int(Qt::AlignHCenter) << 20;
    QTest::newRow("one long word") << QString(90, QLatin1Char('w')) << body() << int(Qt::AlignLeft) << 15;
    QTest::newRow("narrower than a letter") << QStringLiteral("W") << serif << int(Qt::AlignLeft) << 0;
    QTest::newRow("tab") << QStringLiteral("a\tb") << body() << int(Qt::AlignLeft) << 20;
}

// What a wrapped label paints is its lines drawn as text, one below the
// other, whichever way it keeps them between paints: painted twice, and
// again after its text or font changed.
void TestTextLines::labelDrawsItsLinesAsText()
{
    QFETCH(QString, text);
    QFETCH(QFont, font);
    QFETCH(int, alignment);
    QFETCH(int, characters);

    PlainLabel label(QStringLiteral("something else first"), body(), Qt::black);
    label.setWordWrap(true);
    label.setAlignment(Qt::Alignment(alignment) | Qt::AlignTop);
    const int width = qMax(4, widthOf(characters));
    label.resize(width, 400);
    const auto painted = [&label] {
        QImage image(label.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        label.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    };
    painted();
    label.setFont(font);
    label.setText(text);
    QImage expected(label.size(), QImage::Format_ARGB32_Premultiplied);
    expected.fill(Qt::white);
    {
        QPainter painter(&expected);
        painter.setFont(font);
        painter.setPen(label.palette().color(QPalette::WindowText));
        const int line = QFontMetrics(font).lineSpacing();
        int y = 0;
        for (const QString &shown : label.shownLines()) {
            painter.drawText(QRect(0, y, width, line), alignment | Qt::AlignTop, shown);
            y += line;
        }
    }
    QCOMPARE(painted(), expected);
    QCOMPARE(painted(), expected);

    // A repaint of part of it, as when a card grows: the same pixels there.
    const QRect right(width / 2, 0, width - width / 2, label.height());
    QImage part(label.size(), QImage::Format_ARGB32_Premultiplied);
    part.fill(Qt::white);
    label.render(&part, right.topLeft(), QRegion(right), QWidget::DrawChildren);
    QCOMPARE(part.copy(right), expected.copy(right));
}

// A wrapped label asks for little width and grows in height instead.
void TestTextLines::labelNeverWidensPastItsBox()
{
    PlainLabel label(QString(300, QLatin1Char('x')), body(), Qt::black);
    label.setWordWrap(true);
    QVERIFY(label.minimumSizeHint().width() <= widthOf(12));
    const int narrow = widthOf(20);
    const int lines = label.heightForWidth(narrow) / QFontMetrics(body()).lineSpacing();
    QVERIFY2(lines >= 10, qPrintable(QString::number(lines)));
    label.resize(narrow, label.heightForWidth(narrow));
    QCOMPARE(label.shownLines().size(), lines);

    label.setMaximumLines(2);
    QCOMPARE(label.heightForWidth(narrow), 2 * QFontMetrics(body()).lineSpacing());
    QVERIFY(label.shownLines().last().endsWith(QStringLiteral("…")));
}

// A label whose text can be selected lays out its own text document, which
// asks for a paint: laid out at every paint, it would repaint for as long as
// it is shown, and a page under the pointer would never hold still.
void TestTextLines::selectableLabelStopsPainting()
{
    struct Paints : QObject
    {
        int count = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            count += event->type() == QEvent::Paint;
            return false;
        }
    } paints;
    PlainLabel label(QStringLiteral("A few words, then %1 and more").arg(QString(80, QLatin1Char('x'))), body(),
                     Qt::black);
    label.setWordWrap(true);
    label.setTextInteractionFlags(Qt::TextSelectableByMouse);
    label.resize(widthOf(20), 200);
    label.installEventFilter(&paints);
    label.show();
    QVERIFY(QTest::qWaitForWindowExposed(&label));
    QTRY_VERIFY(paints.count > 0);
    // A repaint is a posted request: one the paint itself asks for is
    // always waiting when the queue is emptied.
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    paints.count = 0;
    for (int round = 0; round < 5; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    QCOMPARE(paints.count, 0);
}

void TestTextLines::ordinaryTextsWrapAtWords_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("characters");

    const QString url = QStringLiteral("https://example.org/track?id=") + encoded(600) + QStringLiteral(" then words");
    QTest::newRow("sentence") << QStringLiteral("Sow the beans along the south fence before rain") << 15;
    QTest::newRow("link longer than the line") << url << 30;
    QTest::newRow("paragraphs, both line ends") << sentences(300) + QStringLiteral("\r\n\n") + sentences(200) << 25;
    QTest::newRow("long prose") << sentences(20'000) << 40;
    QTest::newRow("unspaced script") << QString(3'000, QChar(0x65E5)) << 20;
    QTest::newRow("words around a long word") << sentences(100) + encoded(900) + sentences(100) << 20;
}

// A text whose words all break somewhere wraps as it always did, and every
// view of it that lays it out whole is told to wrap it that way too.
void TestTextLines::ordinaryTextsWrapAtWords()
{
    QFETCH(QString, text);
    QFETCH(int, characters);
    const int width = widthOf(characters);
    QCOMPARE(TextLines::wrapMode(text), QTextOption::WrapAtWordBoundaryOrAnywhere);
    QCOMPARE(TextLines::layout(text, body(), width).lines, wordWrapped(text, body(), width));
}

void TestTextLines::longTextsLoseNothing_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("characters");

    QTest::newRow("one letter") << QString(300'000, QLatin1Char('x')) << 60;
    QTest::newRow("encoded picture after words")
        << QStringLiteral("Look: data:image/png;base64,") + encoded(200'000) + QStringLiteral(" and after it") << 45;
    QTest::newRow("narrow") << encoded(20'000) << 3;
    QTest::newRow("between paragraphs") << sentences(500) + QStringLiteral("\r\n") + encoded(50'000) +
                                               QStringLiteral("\n\n") + sentences(500)
                                        << 30;
    QTest::newRow("letters of two surrogates") << QString::fromUtf8("\U0001D400\U0001D401").repeated(10'000) << 25;
}

// A text holding a run far too long to break at a word is wrapped anywhere,
// whole, in time that grows with its length: the lines put back together
// are the text, each starts where the text has it, none is wider than the
// box, and a line ends only where the next letter would not fit.
void TestTextLines::longTextsLoseNothing()
{
    QFETCH(QString, text);
    QFETCH(int, characters);
    const int width = widthOf(characters);
    QCOMPARE(TextLines::wrapMode(text), QTextOption::WrapAnywhere);
    const TextLines t = TextLines::layout(text, body(), width);
    QVERIFY(!t.cut);
    QCOMPARE(t.lines.size(), t.starts.size());
    QString flat = text;
    flat.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
    QCOMPARE(t.lines.join(QString()), flat);
    // As the layout measures its lines, in the text around them.
    QVERIFY2(t.widest <= width, qPrintable(QString::number(t.widest)));
    const QFontMetricsF metrics(body());
    for (qsizetype i = 0; i < t.lines.size(); ++i) {
        const QString &line = t.lines.at(i);
        QCOMPARE(text.mid(t.starts.at(i), line.size()), line);
        const qsizetype next = t.starts.at(i) + line.size();
        if (i + 1 < t.lines.size() && t.starts.at(i + 1) == next) {
            const QString more = text.mid(t.starts.at(i), line.size() + (text.at(next).isHighSurrogate() ? 2 : 1));
            // Measured alone, without the kerning at its ends: a little slack.
            QVERIFY2(metrics.horizontalAdvance(more) > width - 2, qPrintable(line.left(40)));
        }
    }
}

void TestTextLines::aLimitTakesTheFirstLinesOfTheWhole_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("characters");

    QTest::newRow("long prose") << sentences(50'000) << 40;
    QTest::newRow("one letter") << QString(200'000, QLatin1Char('x')) << 30;
    QTest::newRow("long run after words") << sentences(3'000) + encoded(100'000) << 50;
    QTest::newRow("short lines, both line ends")
        << QStringLiteral("one\r\ntwo\n\nfour\r\n").repeated(1'000) + sentences(5'000) << 40;
    QTest::newRow("unspaced script") << QString(30'000, QChar(0x65E5)) << 15;
    QTest::newRow("pairs of surrogates") << QString::fromUtf8("\U0001F331").repeated(20'000) << 25;
    QTest::newRow("wide box") << sentences(80'000) << 800;
}

// Under a limit the lines are the whole text's first ones, the last cut
// with "…", however little of a long text the limit needs.
void TestTextLines::aLimitTakesTheFirstLinesOfTheWhole()
{
    QFETCH(QString, text);
    QFETCH(int, characters);
    const int width = widthOf(characters);
    const TextLines whole = TextLines::layout(text, body(), width);
    for (const int limit : {1, 3, 6}) {
        const TextLines cut = TextLines::layout(text, body(), width, limit);
        QVERIFY(cut.cut);
        QCOMPARE(cut.lines.size(), limit);
        QCOMPARE(cut.lines.mid(0, limit - 1), whole.lines.mid(0, limit - 1));
        QCOMPARE(cut.starts, whole.starts.mid(0, limit));
        QString last = whole.lines.at(limit - 1);
        while (!last.isEmpty() && last.back().isSpace())
            last.chop(1);
        QCOMPARE(cut.lines.last(), QFontMetricsF(body()).elidedText(last + QStringLiteral("…"), Qt::ElideRight, width));
    }
    const TextLines all = TextLines::layout(text, body(), width, int(whole.lines.size()));
    QVERIFY(!all.cut);
    QCOMPARE(all.lines, whole.lines);
}

void TestTextLines::selectableLabelWrapsAsItsLines_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("words") << sentences(2'000);
    QTest::newRow("long run among words") << sentences(200) + encoded(30'000) + sentences(200);
}

// A label whose text can be selected draws its own document: it wraps the
// text into as many lines as the label measured, so none is cut off below.
void TestTextLines::selectableLabelWrapsAsItsLines()
{
    QFETCH(QString, text);
    PlainLabel label(text, body(), Qt::black);
    label.setWordWrap(true);
    label.setTextInteractionFlags(Qt::TextSelectableByMouse);
    const int width = widthOf(30);
    label.resize(width, label.heightForWidth(width));
    QImage image(label.size(), QImage::Format_ARGB32_Premultiplied);
    label.render(&image, QPoint(), QRegion(QRect(0, 0, width, 100)));
    const auto *document = label.findChild<QTextDocument *>();
    QVERIFY(document);
    QCOMPARE(document->defaultTextOption().wrapMode(), TextLines::wrapMode(text));
    int lines = 0;
    for (QTextBlock block = document->firstBlock(); block.isValid(); block = block.next())
        lines += block.layout()->lineCount();
    QCOMPARE(lines, label.shownLines().size());
}

// A label taller than the screen, repainted in its middle, as a card of a
// long text is when scrolled: there the same pixels as its lines drawn whole.
void TestTextLines::tallLabelPaintsTheLinesInView()
{
    PlainLabel label(encoded(6'000), body(), Qt::black);
    label.setWordWrap(true);
    const int width = widthOf(25);
    label.resize(width, label.heightForWidth(width));
    const int line = QFontMetrics(body()).lineSpacing();
    QVERIFY(label.height() > 100 * line);
    QImage expected(label.size(), QImage::Format_ARGB32_Premultiplied);
    expected.fill(Qt::white);
    {
        QPainter painter(&expected);
        painter.setFont(body());
        painter.setPen(label.palette().color(QPalette::WindowText));
        int y = 0;
        for (const QString &shown : label.shownLines()) {
            painter.drawText(QRect(0, y, width, line), Qt::AlignLeft | Qt::AlignTop, shown);
            y += line;
        }
    }
    for (const QRect &part :
         {QRect(0, 40 * line + line / 2, width, 3 * line), QRect(0, label.height() - line, width, line)}) {
        QImage image(label.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        label.render(&image, part.topLeft(), QRegion(part), QWidget::DrawChildren);
        QCOMPARE(image.copy(part), expected.copy(part));
    }
}

void TestTextLines::elidedAsTheWholeLine_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("characters");
    QTest::newRow("fits") << QStringLiteral("Sow the beans") << 30;
    QTest::newRow("words") << sentences(5'000) << 30;
    QTest::newRow("one letter") << QString(500'000, QLatin1Char('x')) << 50;
    QTest::newRow("surrogates at every cut") << QString::fromUtf8("\U0001F331").repeated(1'000) << 17;
    QTest::newRow("no room") << sentences(1'000) << 0;
}

// A line cut from the start of a long text is the line cut from all of it.
void TestTextLines::elidedAsTheWholeLine()
{
    QFETCH(QString, text);
    QFETCH(int, characters);
    const int width = widthOf(characters);
    QCOMPARE(TextLines::elided(text, body(), width), QFontMetrics(body()).elidedText(text, Qt::ElideRight, width));
}

QTEST_MAIN(TestTextLines)
#include "test_textlines.moc"

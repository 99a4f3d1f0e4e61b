// How user text breaks into lines: at word boundaries while words fit, and
// anywhere inside a word that is wider than the whole line.
#include "ui/look.h"
#include "ui/plainlabel.h"
#include "ui/textlines.h"

#include <QFontMetricsF>
#include <QPainter>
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

QTEST_MAIN(TestTextLines)
#include "test_textlines.moc"

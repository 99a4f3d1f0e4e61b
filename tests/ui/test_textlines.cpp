// How user text breaks into lines: at word boundaries while words fit, and
// anywhere inside a word that is wider than the whole line.
#include "ui/look.h"
#include "ui/plainlabel.h"
#include "ui/textlines.h"

#include <QFontMetricsF>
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

/*
 * Tests the look that installLook puts on the application. It checks that every symbol the views
 * use has a drawable SVG, that unknown names draw the folder symbol while the empty name draws
 * nothing, and that icons take the requested colour and dim when disabled. It also checks that
 * symbol widgets expose a "symbolName" property, that project colours wrap around their table,
 * that text styles are sized in pixels, that the serif font is a separate serif face, that plain
 * labels never parse markup, and that styled buttons never become default. Each *_data function
 * feeds rows of the same name to its test.
 */
#include "ui/look.h"
#include "ui/plainlabel.h"
#include "ui/symbols.h"
#include "ui/symbolwidgets.h"
#include "ui/widgets.h"

#include <QApplication>
#include <QFontInfo>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QSvgRenderer>
#include <QTest>

using namespace kesu;

class TestLook : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void everyUsedSymbolHasAnIcon_data();
    void everyUsedSymbolHasAnIcon();
    void unknownSymbolDrawsTheNeutralOne();
    void symbolsTakeTheRequestedColour();
    void widgetsCarryTheSymbolName();
    void projectColoursWrapAround_data();
    void projectColoursWrapAround();
    void textStylesUseLogicalPixels_data();
    void textStylesUseLogicalPixels();
    void serifDesignIsASerifFace();
    void labelsNeverReadRichText();
    void buttonsAreNeverDefault();
};

void TestLook::initTestCase()
{
    // Runs once before the first test, so every test below sees the application with the look
    // already installed.
    installLook(*qApp);
}

// The names the journal, the main window, quick capture, Fetch and the task
// board show. A name missing here would draw as an empty space.
void TestLook::everyUsedSymbolHasAnIcon_data()
{
    QTest::addColumn<QString>("name");
    const char *used[] = {
        "archivebox",
        "arrow.right",
        "arrow.turn.down.right",
        "arrow.up.left.and.arrow.down.right",
        "book",
        "book.closed",
        "bubble.left",
        "camera",
        "checkmark.circle.fill",
        "checkmark.seal",
        "chevron.down",
        "chevron.right",
        "circle",
        "circle.lefthalf.filled",
        "clock",
        "ellipsis",
        "folder",
        "folder.fill",
        "hammer",
        "info.circle",
        "laptopcomputer",
        "leaf",
        "lightbulb",
        "line.3.horizontal",
        "link",
        "mic.fill",
        "note.text",
        "pencil.tip",
        "pencil.tip.crop.circle",
        "person.crop.circle",
        "photo",
        "plus",
        "point.topleft.down.curvedto.point.bottomright.up",
        "rectangle.split.3x1",
        "rectangle.stack",
        "sparkles",
        "square.grid.2x2",
        "stop.circle.fill",
        "sun.horizon",
        "sun.max",
        "tray.and.arrow.down",
        "xmark",
    };
    // Each row is named after its symbol, so a failing row names the missing icon.
    for (const char *name : used)
        QTest::newRow(name) << QString::fromLatin1(name);
    // Every kind's icon comes from the records themselves.
    for (int k = 0; k <= int(Kind::reflection); ++k) {
        // Walks every Kind value from 0 through Kind::reflection and takes the icon name each kind
        // reports, so kinds in that range need no entry in the list above.
        const QString name = icon(Kind(k));
        QTest::newRow(qPrintable(QStringLiteral("kind ") + rawValue(Kind(k)))) << name;
    }
    // A default-constructed Project's symbol must be drawable too, since new projects start with
    // it.
    QTest::newRow("default project symbol") << Project().symbol;
}

void TestLook::everyUsedSymbolHasAnIcon()
{
    QFETCH(QString, name);
    // The name must be known to Symbols, and its resource must parse as SVG; each failure message
    // carries the name or path.
    QVERIFY2(Symbols::contains(name), qPrintable(name));
    QSvgRenderer svg(Symbols::resourcePath(name));
    QVERIFY2(svg.isValid(), qPrintable(Symbols::resourcePath(name)));

    // Something is drawn at the smallest size the views use.
    const QImage image = Symbols::pixmap(name, 12, Qt::black).toImage();
    // Sums alpha values rather than counting pixels, so partial antialiased coverage counts. For
    // example, ten pixels at alpha 128 give 1280, which passes the 5 × 255 = 1275 bar.
    int coverage = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            coverage += qAlpha(image.pixel(x, y));
    // The message divides by 255 to report coverage in whole opaque pixels.
    QVERIFY2(coverage >= 5 * 255, qPrintable(QStringLiteral("%1 covers %2 pixels").arg(name).arg(coverage / 255)));
}

void TestLook::unknownSymbolDrawsTheNeutralOne()
{
    QVERIFY(!Symbols::contains(QStringLiteral("star.fill")));
    // An unknown name has no resource path at all, rather than a path that fails to load.
    QVERIFY(Symbols::resourcePath(QStringLiteral("star.fill")).isEmpty());
    // Names are data: a lookalike path must not reach a file.
    QVERIFY(Symbols::resourcePath(QStringLiteral("../icons/leaf")).isEmpty());
    // A project symbol from a hand-edited journal still shows something.
    const QImage folder = Symbols::pixmap(QStringLiteral("folder"), 16, Qt::black).toImage();
    // Each unknown or path-like name resolves to "folder" and draws exactly the folder image at 16
    // px, and its icon is not null.
    for (const char *name : {"star", "flame", "../icons/leaf"}) {
        QCOMPARE(Symbols::drawnName(QString::fromLatin1(name)), QStringLiteral("folder"));
        QCOMPARE(Symbols::pixmap(QString::fromLatin1(name), 16, Qt::black).toImage(), folder);
        QVERIFY(!Symbols::icon(QString::fromLatin1(name), Qt::black).isNull());
    }
    // The empty name is no symbol at all.
    const QImage image = Symbols::pixmap(QString(), 16, Qt::black).toImage();
    // The empty name still yields a pixmap of the requested size, but every pixel must be fully
    // transparent.
    QCOMPARE(image.size(), QSize(16, 16));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            QCOMPARE(qAlpha(image.pixel(x, y)), 0);
}

void TestLook::symbolsTakeTheRequestedColour()
{
    const QColor accent = Palette::accent();
    const QImage image = Symbols::pixmap(QStringLiteral("stop.circle.fill"), 20, accent).toImage();
    // Inside the filled ring: the accent, fully opaque.
    const QColor ring = QColor::fromRgba(image.pixel(10, 4));
    // At 20 px, pixel (10, 4) lies on the top of the filled ring, so it must be the accent at full
    // opacity.
    QCOMPARE(ring.alpha(), 255);
    QCOMPARE(ring.rgb(), accent.rgb());
    // The square in the middle is cut out, not painted white.
    QCOMPARE(qAlpha(image.pixel(10, 10)), 0);

    // Disabled icons are dimmed, not a different colour.
    const QIcon icon = Symbols::icon(QStringLiteral("stop.circle.fill"), accent);
    // Renders the disabled mode at device pixel ratio 1.0 so that the same pixel (10, 4) is
    // sampled.
    const QImage disabled = icon.pixmap(QSize(20, 20), 1.0, QIcon::Disabled).toImage();
    const QColor dim = QColor::fromRgba(disabled.pixel(10, 4));
    // An alpha between 1 and 199 shows that the disabled icon was dimmed through transparency, not
    // hidden or left at full strength.
    QVERIFY(dim.alpha() > 0 && dim.alpha() < 200);
}

void TestLook::widgetsCarryTheSymbolName()
{
    SymbolView view(QStringLiteral("leaf"), 16);
    QCOMPARE(view.property("symbolName").toString(), QStringLiteral("leaf"));
    view.setSymbolName(QStringLiteral("camera"));
    QCOMPARE(view.property("symbolName").toString(), QStringLiteral("camera"));
    // The view's size hint is the symbol size passed to its constructor, here 16 × 16.
    QCOMPARE(view.sizeHint(), QSize(16, 16));

    SymbolButton button(QStringLiteral("xmark"));
    QCOMPARE(button.property("symbolName").toString(), QStringLiteral("xmark"));
    QVERIFY(!button.icon().isNull());
    button.setLabelText(QStringLiteral("Tom & Jerry"));
    // Qt treats a single '&' in button text as a mnemonic marker, so setLabelText must double it
    // for the text to show literally.
    QCOMPARE(button.text(), QStringLiteral("Tom && Jerry"));

    SymbolLabel label(QStringLiteral("photo"), QStringLiteral("Image attached"), TextStyle::caption);
    QCOMPARE(label.property("symbolName").toString(), QStringLiteral("photo"));
    QCOMPARE(label.text(), QStringLiteral("Image attached"));
    // Caption is 10 pixels, the same size textStylesUseLogicalPixels expects for
    // TextStyle::caption.
    QCOMPARE(label.label()->font().pixelSize(), 10);
}

void TestLook::projectColoursWrapAround_data()
{
    QTest::addColumn<qint64>("color");
    QTest::addColumn<int>("entry");
    // The rows fit a four-entry table indexed by the colour modulo four, moved into 0..3. So 6
    // gives 2, -1 and -9 give 3, and the largest qint64, 2^63 − 1, also leaves 3.
    QTest::newRow("first") << qint64(0) << 0;
    QTest::newRow("last") << qint64(3) << 3;
    QTest::newRow("past the end") << qint64(6) << 2;
    QTest::newRow("negative") << qint64(-1) << 3;
    QTest::newRow("very negative") << qint64(-9) << 3;
    QTest::newRow("huge") << std::numeric_limits<qint64>::max() << 3;
}

void TestLook::projectColoursWrapAround()
{
    QFETCH(qint64, color);
    QFETCH(int, entry);
    // The expected colour is read from projectColors itself, so the test follows the table's
    // contents.
    QCOMPARE(Palette::project(color), toColor(projectColors[std::size_t(entry)]));
}

void TestLook::textStylesUseLogicalPixels_data()
{
    QTest::addColumn<TextStyle>("style");
    QTest::addColumn<int>("pixels");
    QTest::addColumn<bool>("semibold");
    QTest::newRow("caption") << TextStyle::caption << 10 << false;
    QTest::newRow("footnote") << TextStyle::footnote << 10 << false;
    QTest::newRow("callout") << TextStyle::callout << 12 << false;
    QTest::newRow("body") << TextStyle::body << 13 << false;
    QTest::newRow("headline") << TextStyle::headline << 13 << true;
    QTest::newRow("title3") << TextStyle::title3 << 15 << false;
    QTest::newRow("title2") << TextStyle::title2 << 17 << false;
    QTest::newRow("title") << TextStyle::title << 22 << false;
}

void TestLook::textStylesUseLogicalPixels()
{
    QFETCH(TextStyle, style);
    QFETCH(int, pixels);
    QFETCH(bool, semibold);
    const QFont font = textFont(style);
    QCOMPARE(font.pixelSize(), pixels);
    // QFont reports a point size of -1 when the size was set in pixels, which shows that no point
    // size was set.
    QCOMPARE(font.pointSize(), -1);
    // Only headline is expected to be DemiBold; every other style must stay at Normal weight.
    QCOMPARE(font.weight(), semibold ? QFont::DemiBold : QFont::Normal);
}

void TestLook::serifDesignIsASerifFace()
{
    const QFont serif = serifFont(23);
    QCOMPARE(serif.pixelSize(), 23);
    // Besides the hint, the family the font actually resolves to must contain "Serif" and differ
    // from the system font's at the same size.
    QCOMPARE(serif.styleHint(), QFont::Serif);
    const QString family = QFontInfo(serif).family();
    QVERIFY2(family.contains(QStringLiteral("Serif")), qPrintable(family));
    QVERIFY(family != QFontInfo(systemFont(23)).family());
}

void TestLook::labelsNeverReadRichText()
{
    // The text holds tags, an entity-like '&' and a link, any of which rich-text parsing would
    // change.
    PlainLabel label(QStringLiteral("<b>bold</b> & <a href=\"x\">link</a>"));
    QCOMPARE(label.textFormat(), Qt::PlainText);
    label.setTextColor(Palette::error());
    // setTextColor works through the label's palette, on the WindowText role.
    QCOMPARE(label.palette().color(QPalette::WindowText), Palette::error());
}

void TestLook::buttonsAreNeverDefault()
{
    QPushButton button(QStringLiteral("Save"));
    // autoDefault is turned on first, so the checks below show that styleButton clears it.
    button.setAutoDefault(true);
    styleButton(&button, ButtonStyle::borderedProminent);
    QVERIFY(!button.autoDefault());
    QVERIFY(!button.isDefault());
}

QTEST_MAIN(TestLook)
#include "test_look.moc"

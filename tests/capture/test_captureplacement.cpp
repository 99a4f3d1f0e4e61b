/*
 * Tests how the capture panel chooses and restores its place and size, with no window system
 * involved. The origin rows run CapturePlacement::origin, which clamps a remembered or centred
 * bottom-left origin into one screen frame. The qtScreens test checks PlacementSpace, which flips
 * Qt's top-down rectangles into that upward space around the main screen. The remaining tests read
 * sizes and origins back from Settings and size a frame dragged by its corner grip.
 */
#include "capture/capturehandles.h"
#include "capture/capturepanel.h"
#include "capture/captureplacement.h"
#include "platform/settings.h"

#include <QJsonValue>
#include <QTest>

using namespace kesu;

using Frames = QList<QRectF>;
using OptionalPoint = std::optional<QPointF>;

// Frames and origins below count y upwards, as the placement does.
class TestCapturePlacement : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void origin_data();
    void origin();
    void qtScreensConvertAtTheBoundary();
    void storedSize_data();
    void storedSize();
    void savedOrigin_data();
    void savedOrigin();
    void resizeKeepsTopLeft_data();
    void resizeKeepsTopLeft();
};

void TestCapturePlacement::origin_data()
{
    QTest::addColumn<OptionalPoint>("saved");
    QTest::addColumn<QSizeF>("size");
    QTest::addColumn<Frames>("screens");
    QTest::addColumn<QRectF>("fallback");
    QTest::addColumn<QPointF>("expected");

    const QRectF laptop(0, 0, 1440, 875);
    const QSizeF panel(570, 400);
    // Centred: x = (1440 − 570) / 2 = 435; y = (875 − 400) / 2 + 70 = 307.5, so the origin is the
    // panel's bottom-left corner.
    QTest::newRow("nothing remembered: centred, 70 above the middle")
        << OptionalPoint() << panel << Frames{laptop} << laptop << QPointF(435, 307.5);
    QTest::newRow("remembered place inside the screen stays")
        << OptionalPoint(QPointF(100, 120)) << panel << Frames{laptop} << laptop << QPointF(100, 120);
    // Clamped to the far edges: x = 1440 − 570 = 870 and y = 875 − 400 = 475.
    QTest::newRow("partly off the right edge is pulled in")
        << OptionalPoint(QPointF(1200, 600)) << panel << Frames{laptop} << laptop << QPointF(870, 475);

    // Far left of both screens: the second one is nearer, so it wins although it comes later.
    const QRectF right(1440, 0, 1920, 1080);
    const QRectF lower(0, 200, 1440, 875);
    // Lower is 5000 away against 6440 for right, so it wins; x goes to its left edge 0 and y up to
    // its bottom 200.
    QTest::newRow("far left: nearest screen, left edge on its left edge")
        << OptionalPoint(QPointF(-5000, 100)) << panel << Frames{right, lower} << right << QPointF(0, 200);

    // Straddling two screens by the same area: the earlier one keeps the panel.
    const QRectF a(0, 0, 1000, 800);
    const QRectF b(1000, 0, 1000, 800);
    // Spanning 715 to 1285, the panel overlaps each screen by 285; a is kept, so x = 1000 − 570 =
    // 430.
    QTest::newRow("equal overlap: earlier screen wins")
        << OptionalPoint(QPointF(715, 100)) << panel << Frames{a, b} << b << QPointF(430, 100);
    // Spanning 900 to 1470, the panel overlaps a by 100 and b by 470, so b wins and x = 1000.
    QTest::newRow("larger overlap wins over screen order")
        << OptionalPoint(QPointF(900, 100)) << panel << Frames{a, b} << a << QPointF(1000, 100);
    // Spanning −560 to 10, the panel overlaps a by 10 and the first screen not at all.
    QTest::newRow("a sliver of overlap beats an earlier screen without any")
        << OptionalPoint(QPointF(-560, 100)) << panel << Frames{QRectF(-3000, 0, 1000, 800), a} << a << QPointF(0, 100);

    // Too tall to fit in 300, the panel's bottom is placed on the screen's bottom rather than its
    // top on the top.
    QTest::newRow("taller than the screen: bottom edge on the bottom edge")
        << OptionalPoint(QPointF(100, 50)) << panel << Frames{QRectF(0, 100, 1440, 300)} << laptop << QPointF(100, 100);
    QTest::newRow("wider than the screen: left edge on the left edge")
        << OptionalPoint(QPointF(300, 100)) << panel << Frames{QRectF(50, 0, 400, 875)} << laptop << QPointF(50, 100);
    QTest::newRow("no screens: the fallback frame")
        << OptionalPoint(QPointF(5000, 5000)) << panel << Frames{} << laptop << QPointF(870, 475);
    // The upper screen spans y 900 to 1775, so y = 1775 − 400 = 1375.
    QTest::newRow("screen above the main one")
        << OptionalPoint(QPointF(200, 1500)) << panel << Frames{laptop, QRectF(0, 900, 1440, 875)} << laptop
        << QPointF(200, 1375);
}

void TestCapturePlacement::origin()
{
    QFETCH(OptionalPoint, saved);
    QFETCH(QSizeF, size);
    QFETCH(Frames, screens);
    QFETCH(QRectF, fallback);
    QFETCH(QPointF, expected);
    QCOMPARE(CapturePlacement::origin(saved, size, screens, fallback), expected);
}

void TestCapturePlacement::qtScreensConvertAtTheBoundary()
{
    // A 1440 × 900 main screen with a 25-pixel bar along its top, and a taller screen to its right.
    const PlacementSpace space(QRect(0, 0, 1440, 900));
    // Flipped: y′ = 900 − (25 + 875) = 0, so the bar below the top is left out.
    QCOMPARE(space.frame(QRect(0, 25, 1440, 875)), QRectF(0, 0, 1440, 875));
    // y′ = 900 − (0 + 1080) = −180: the taller screen reaches below the main one.
    QCOMPARE(space.frame(QRect(1440, 0, 1920, 1080)), QRectF(1440, -180, 1920, 1080));

    // The default place of a 570 × 400 panel, back in Qt's terms.
    QCOMPARE(space.topLeft(QPointF(435, 307.5), QSize(570, 400)), QPoint(435, 193));
    // Qt's top is 900 − 307.5 − 400 = 192.5, rounded to 193; back again that gives 900 − 593 =
    // 307, so a round trip can lose the half pixel.
    QCOMPARE(space.origin(QRect(435, 193, 570, 400)), QPointF(435, 307));
    QCOMPARE(space.topLeft(space.origin(QRect(-20, 700, 570, 400)), QSize(570, 400)), QPoint(-20, 700));

    // A main screen that does not start at 0, 0 still has its bottom-left corner at the origin.
    const PlacementSpace shifted(QRect(1920, 100, 1280, 1024));
    // y′ = (100 + 1024) − (100 + 1024) = 0, and x′ = 1920 − 1920 = 0.
    QCOMPARE(shifted.frame(QRect(1920, 100, 1280, 1024)), QRectF(0, 0, 1280, 1024));
}

void TestCapturePlacement::storedSize_data()
{
    QTest::addColumn<QJsonValue>("width");
    QTest::addColumn<QJsonValue>("height");
    QTest::addColumn<QSize>("expected");
    const QJsonValue none(QJsonValue::Undefined);
    QTest::newRow("nothing stored") << none << none << QSize(570, 400);
    // Below the 460 × 400 minimum the default 570 × 400 is used rather than the minimum.
    QTest::newRow("too narrow, too low") << QJsonValue(300) << QJsonValue(350) << QSize(570, 400);
    QTest::newRow("the minimum") << QJsonValue(460) << QJsonValue(400) << QSize(460, 400);
    QTest::newRow("the maximum") << QJsonValue(1100) << QJsonValue(1000) << QSize(1100, 1000);
    // Above the 1100 × 1000 maximum the size is clamped, not reset as it is below the minimum.
    QTest::newRow("too large") << QJsonValue(2000) << QJsonValue(1500) << QSize(1100, 1000);
    QTest::newRow("just under the minimum") << QJsonValue(459.9) << QJsonValue(399.5) << QSize(570, 400);
    QTest::newRow("negative") << QJsonValue(-700) << QJsonValue(-1) << QSize(570, 400);
    QTest::newRow("text is no size") << QJsonValue(QStringLiteral("800")) << QJsonValue(true) << QSize(570, 400);
    // Each side is read on its own: a missing width falls back while the stored height is kept.
    QTest::newRow("only the height") << none << QJsonValue(640) << QSize(570, 640);
}

void TestCapturePlacement::storedSize()
{
    QFETCH(QJsonValue, width);
    QFETCH(QJsonValue, height);
    QFETCH(QSize, expected);
    Settings settings;
    // An undefined value marks a key left unset, so Settings sees no entry at all.
    if (!width.isUndefined())
        settings.setValue(QStringLiteral("captureWidth"), width);
    if (!height.isUndefined())
        settings.setValue(QStringLiteral("captureHeight"), height);
    QCOMPARE(CapturePanel::storedSize(settings), expected);
}

void TestCapturePlacement::savedOrigin_data()
{
    QTest::addColumn<QJsonValue>("x");
    QTest::addColumn<QJsonValue>("y");
    QTest::addColumn<OptionalPoint>("expected");
    const QJsonValue none(QJsonValue::Undefined);
    QTest::newRow("both numbers") << QJsonValue(120.5) << QJsonValue(-40) << OptionalPoint(QPointF(120.5, -40));
    // Only a number for both x and y gives an origin; any missing or non-numeric side gives none.
    QTest::newRow("neither") << none << none << OptionalPoint();
    QTest::newRow("only x") << QJsonValue(120) << none << OptionalPoint();
    QTest::newRow("only y") << none << QJsonValue(120) << OptionalPoint();
    QTest::newRow("x as text") << QJsonValue(QStringLiteral("120")) << QJsonValue(80) << OptionalPoint();
}

void TestCapturePlacement::savedOrigin()
{
    QFETCH(QJsonValue, x);
    QFETCH(QJsonValue, y);
    QFETCH(OptionalPoint, expected);
    Settings settings;
    if (!x.isUndefined())
        settings.setValue(QStringLiteral("captureX"), x);
    if (!y.isUndefined())
        settings.setValue(QStringLiteral("captureY"), y);
    QCOMPARE(CapturePanel::savedOrigin(settings), expected);
}

void TestCapturePlacement::resizeKeepsTopLeft_data()
{
    QTest::addColumn<QPointF>("drag");
    QTest::addColumn<QSize>("expected");
    QTest::newRow("right and down") << QPointF(100, 50) << QSize(670, 450);
    // 570 − 300 = 270 is under the minimum width, so it becomes 460.
    QTest::newRow("far left: the minimum width") << QPointF(-300, 0) << QSize(460, 400);
    // 400 − 80 = 320 is under the minimum height, so it becomes 400.
    QTest::newRow("up: the minimum height") << QPointF(0, -80) << QSize(570, 400);
    QTest::newRow("far out: the maximum") << QPointF(2000, 2000) << QSize(1100, 1000);
    // 570 + 10.5 = 580.5 rounds to 581 and 400 + 0.4 = 400.4 rounds to 400.
    QTest::newRow("half a pixel") << QPointF(10.5, 0.4) << QSize(581, 400);
}

void TestCapturePlacement::resizeKeepsTopLeft()
{
    QFETCH(QPointF, drag);
    QFETCH(QSize, expected);
    const QRect initial(300, 200, 570, 400);
    const QPointF start(860, 590);
    // The drag offset is added to the frame's size, clamped to the panel's bounds, while its
    // top-left stays fixed.
    const QRect frame = CaptureResizeHandle::resizedFrame(initial, start, start + drag, CapturePanel::minimumFrameSize,
                                                          CapturePanel::maximumFrameSize);
    QCOMPARE(frame.topLeft(), initial.topLeft());
    QCOMPARE(frame.size(), expected);
}

QTEST_MAIN(TestCapturePlacement)
#include "test_captureplacement.moc"

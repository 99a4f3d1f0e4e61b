/*
 * Drives the quick-capture card on a live X server with the real hot-key and active-window
 * backends. Pointer and keys are sent through the external xdotool program, and the result is
 * judged from pixels grabbed off the screen. initTestCase builds one shared store with two
 * projects answering to "gd", file-backed settings, fake dictation, the coordinator and a
 * frameless backdrop window for the card to sit over. Each test shows the panel, and all but the
 * one that ends by saving also dismiss it at the end. A separate xcompmgr process is started or
 * stopped per data row, and the panel must follow the compositing state.
 */
#include "capture/capturecoordinator.h"
#include "capture/captureeditor.h"
#include "capture/capturehandles.h"
#include "capture/capturepanel.h"
#include "capture/floatingcapture.h"
#include "capture/voicecapture.h"
#include "capture/voiceinput.h"
#include "journal/store.h"
#include "journal/uuidtext.h"
#include "platform/settings.h"
#include "platform/x11/x11activewindow.h"
#include "platform/x11/x11hotkeybackend.h"
#include "platform/x11/x11windows.h"
#include "testsupport/fakedictation.h"
#include "testsupport/looks.h"
#include "testsupport/x11tools.h"
#include "ui/plainlabel.h"
#include "ui/symbolwidgets.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QMenu>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

using namespace kesu;

namespace {

const QColor lightWindow(0xef, 0xef, 0xef); // a light application's plain window
const QColor darkWindow(0x20, 0x21, 0x24);

// The sum of absolute channel differences, from 0 to 765; lightWindow against darkWindow gives 207
// + 206 + 203 = 616.
int distance(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

QImage grabScreen(const QRect &area)
{
    // Window id 0 grabs the whole screen area, so other windows and the compositor's output are
    // captured, not just this application's painting.
    return QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
}

QPoint centreOf(const QWidget *w)
{
    return w->mapToGlobal(w->rect().center());
}

void pointerTo(QPoint at)
{
    // Moving the pointer through xdotool makes the X server deliver real motion events, including
    // to other clients.
    testsupport::xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())});
}

void clickAt(QPoint at)
{
    pointerTo(at);
    testsupport::xdotool({QStringLiteral("click"), QStringLiteral("1")});
}

// Clicks and then presses keys in one go, without waiting: a menu opened by
// the click runs its own event loop until the keys close it.
void clickThenKeys(QProcess &xdotool, QPoint at, const QStringList &names)
{
    // Pointer, click and keys go in one xdotool run that is started and left running. The caller
    // must wait for it to finish once the menu has closed.
    xdotool.start(QStringLiteral("xdotool"),
                  QStringList{QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                              QStringLiteral("click"), QStringLiteral("1"), QStringLiteral("key"),
                              QStringLiteral("--delay"), QStringLiteral("80")} +
                      names);
    QVERIFY(xdotool.waitForStarted(10000));
}

void keys(const QStringList &names)
{
    // Keys are sent 60 ms apart.
    QStringList args{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("60")};
    testsupport::xdotool(args + names);
}

void typeText(const QString &text)
{
    testsupport::xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), text});
}

// Counts the pointer motions a window receives: it gets them only while no
// one else holds the pointer.
class MotionWatch : public QObject
{
public:
    explicit MotionWatch(QWidget *target) { target->installEventFilter(this); }
    int moves = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MouseMove)
            ++moves;
        return false;
    }
};

// A compositing manager of its own, started and stopped by the test.
class Compositor
{
public:
    ~Compositor() { stop(); }

    bool start()
    {
        // Starting only shows that the process is running; callers poll compositingActive until
        // the server really composites.
        m_process.start(QStringLiteral("xcompmgr"), QStringList());
        return m_process.waitForStarted(10000);
    }
    void stop()
    {
        // Does nothing if the process is not running, so the destructor, cleanupTestCase and the
        // tests can each call it.
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        m_process.waitForFinished(10000);
    }
    bool running() const { return m_process.state() != QProcess::NotRunning; }

private:
    QProcess m_process;
};

} // namespace

// The quick-capture card as a user sees it on a real X server: over light and
// dark windows, with and without a compositor, and driven with the pointer
// and the keyboard.
class TestCaptureCardX11 : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void cardStandsApartFromTheWindowBehind_data();
    void cardStandsApartFromTheWindowBehind();
    void editorKeepsTheKeysThroughPickersMenusAndDictate();
    void aClickWithoutMotionLeavesThePanel();
    void whatAppearsIsScrolledIntoView();

private:
    FloatingCapture *card() const
    {
        // Assumes a panel exists. The cast gives null if the hosted root view is not a
        // FloatingCapture.
        return qobject_cast<FloatingCapture *>(m_capture->panel()->hostingView()->rootView());
    }
    CaptureNativeTextView *textView() const { return card()->editor()->textView(); }
    void showPanel();
    void hidePanel();
    void putBackdropBehind(const QColor &color);
    bool cardLooksApart(const QColor &behind, QString *why) const;
    void keepScreenshot(const QString &name) const;

    // Members are destroyed in reverse order, so the coordinator goes before the objects it
    // references; cleanupTestCase already resets it early.
    QTemporaryDir m_dir;
    std::unique_ptr<Store> m_store;
    std::unique_ptr<Settings> m_settings;
    testsupport::FakeDictation m_dictation;
    std::unique_ptr<VoiceCapture> m_voice;
    std::unique_ptr<X11HotKeyBackend> m_hotKeys;
    std::unique_ptr<X11ActiveWindowTracker> m_windows;
    std::unique_ptr<CaptureCoordinator> m_capture;
    QUuid m_garden;
    QWidget m_backdrop;
    Compositor m_compositor;
};

void TestCaptureCardX11::initTestCase()
{
    QVERIFY(x11::available());
    QVERIFY2(!x11::compositingActive(), "the X server must start without a compositor");
    m_store = std::make_unique<Store>(m_dir.path());
    // The first project's id is kept so the project menu's choice can be compared with it.
    m_garden = *m_store->addProject(QStringLiteral("Garden"), 0, QStringLiteral("leaf"), {QStringLiteral("gd")});
    m_store->addProject(QStringLiteral("Greenhouse"), 2, QStringLiteral("book"), {QStringLiteral("gd")});
    m_settings = std::make_unique<Settings>(m_dir.path() + QStringLiteral("/settings.json"));
    m_voice = std::make_unique<VoiceCapture>(m_dictation.backends());
    m_hotKeys = std::make_unique<X11HotKeyBackend>();
    m_windows = std::make_unique<X11ActiveWindowTracker>();
    m_capture = std::make_unique<CaptureCoordinator>(*m_store, *m_voice, *m_settings, *m_hotKeys, *m_windows);

    m_backdrop.setWindowTitle(QStringLiteral("window behind"));
    m_backdrop.setWindowFlag(Qt::FramelessWindowHint);
    m_backdrop.setAutoFillBackground(true);
    // Mouse tracking lets the backdrop receive MouseMove with no button held, which MotionWatch
    // counts.
    m_backdrop.setMouseTracking(true);
    putBackdropBehind(lightWindow);
}

void TestCaptureCardX11::cleanupTestCase()
{
    m_capture.reset();
    m_compositor.stop();
}

void TestCaptureCardX11::showPanel()
{
    m_capture->show();
    // Keys typed through xdotool go to the focused X window, so the test waits until the panel is
    // active and the editor has focus.
    QVERIFY(QTest::qWaitForWindowActive(m_capture->panel()));
    QTRY_VERIFY(textView()->hasFocus());
}

void TestCaptureCardX11::hidePanel()
{
    m_capture->dismiss();
    // After a dismiss the panel may be gone as well as hidden; either counts.
    QTRY_VERIFY(!m_capture->panel() || !m_capture->panel()->isVisible());
}

void TestCaptureCardX11::putBackdropBehind(const QColor &color)
{
    QPalette pal = m_backdrop.palette();
    pal.setColor(QPalette::Window, color);
    m_backdrop.setPalette(pal);
    // Wider than the panel wherever it stands, on the default place.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // On a 1920 by 1080 screen the centre is (959, 539), so the backdrop spans x 559 to 1358 and y
    // 189 to 828.
    m_backdrop.setGeometry(screen.center().x() - 400, screen.center().y() - 350, 800, 640);
    m_backdrop.show();
    // Raised each time so the panel appears over this window and not over whatever else is on the
    // screen.
    m_backdrop.raise();
    QVERIFY(QTest::qWaitForWindowExposed(&m_backdrop));
}

// The card's own pixels, at its middle and along its edge, against the
// window behind it just outside.
bool TestCaptureCardX11::cardLooksApart(const QColor &behind, QString *why) const
{
    const QRect frame = m_capture->panel()->geometry();
    constexpr int margin = 6;
    // The shot reaches 6 pixels beyond the frame, and at() shifts panel coordinates by that
    // margin, so x = -3 samples just outside the left edge.
    const QImage shot = grabScreen(frame.adjusted(-margin, -margin, margin, margin));
    const auto at = [&](QPoint p) { return shot.pixelColor(p + QPoint(margin, margin)); };
    const int w = frame.width();
    const int h = frame.height();
    // Card background between the header and the editor.
    const int gapY = card()->editor()->mapTo(card(), QPoint(0, 0)).y() - 8;
    const QColor middle = at(QPoint(w / 2, gapY));
    const QColor outside = at(QPoint(-3, h / 2));
    const QColor corner = at(QPoint(1, 1));
    *why = QStringLiteral("behind %1, outside %2, middle %3, corner %4, edges")
               .arg(behind.name(), outside.name(), middle.name(), corner.name());
    // Outside must match the backdrop, showing that the grab is sound. The rounded corner at (1,
    // 1) must show the backdrop. The middle must differ by at least 15 and be light: white over
    // lightWindow gives 16 + 16 + 16 = 48.
    bool apart = distance(outside, behind) <= 6 && distance(corner, behind) <= 12 && distance(middle, behind) >= 15 &&
                 middle.lightness() > 200;
    // The middle of each of the four edges must differ from the backdrop by at least 60, so the
    // outline stands out.
    for (const QPoint edge : {QPoint(0, h / 2), QPoint(w / 2, 0), QPoint(w - 1, h / 2), QPoint(w / 2, h - 1)}) {
        const QColor c = at(edge);
        *why += QLatin1Char(' ') + c.name();
        apart = apart && distance(c, behind) >= 60;
    }
    return apart;
}

void TestCaptureCardX11::keepScreenshot(const QString &name) const
{
    if (!testsupport::screenshotsWanted())
        return;
    const QRect frame = m_capture->panel()->geometry().adjusted(-30, -30, 30, 30);
    testsupport::keepScreenshot(QPixmap::fromImage(grabScreen(frame)), name);
}

void TestCaptureCardX11::cardStandsApartFromTheWindowBehind_data()
{
    QTest::addColumn<bool>("composited");
    QTest::addColumn<QColor>("behind");
    QTest::addColumn<QString>("name");
    QTest::newRow("light window") << false << lightWindow << "capture-over-light";
    QTest::newRow("dark window") << false << darkWindow << "capture-over-dark";
    QTest::newRow("light window, compositor") << true << lightWindow << "capture-over-light-composited";
    QTest::newRow("dark window, compositor") << true << darkWindow << "capture-over-dark-composited";
}

void TestCaptureCardX11::cardStandsApartFromTheWindowBehind()
{
    QFETCH(bool, composited);
    QFETCH(QColor, behind);
    QFETCH(QString, name);
    // The panel is hidden before the compositor changes, so the next show meets the new state.
    if (m_capture->panel())
        hidePanel();
    if (composited && !m_compositor.running()) {
        QVERIFY2(m_compositor.start(), "xcompmgr could not be started");
        QTRY_VERIFY(x11::compositingActive());
    } else if (!composited && m_compositor.running()) {
        m_compositor.stop();
        QTRY_VERIFY(!x11::compositingActive());
    }
    putBackdropBehind(behind);
    showPanel();
    QCOMPARE(m_capture->panel()->compositing(), composited);

    QString why;
    QTRY_VERIFY2(cardLooksApart(behind, &why), qPrintable(why));
    keepScreenshot(name);

    // The glass look is the card's own painting too: composited, a dark
    // window behind shows through it.
    if (composited && behind == darkWindow) {
        const QRect frame = m_capture->panel()->geometry();
        const QPoint middle = frame.topLeft() + QPoint(frame.width() / 2, 40);
        const QColor plain = grabScreen(QRect(middle, QSize(1, 1))).pixelColor(0, 0);
        card()->setGlass(true);
        QTRY_VERIFY(distance(grabScreen(QRect(middle, QSize(1, 1))).pixelColor(0, 0), plain) >= 10);
        QTRY_VERIFY2(cardLooksApart(behind, &why), qPrintable(why));
        keepScreenshot(name + QStringLiteral("-glass"));
        // Glass is turned back off so the following rows and tests see the plain card.
        card()->setGlass(false);
    }
    hidePanel();
}

void TestCaptureCardX11::editorKeepsTheKeysThroughPickersMenusAndDictate()
{
    // The last data row leaves the compositor running, so it is stopped here.
    m_compositor.stop();
    putBackdropBehind(lightWindow);
    showPanel();
    FloatingCapture *view = card();
    view->setDraft(QString());
    const QString languageKey = SettingKeys::dictationLanguage.key;
    // Starting at fi-FI, one Down and a Return land on the entry after it, en-US.
    m_settings->setText(languageKey, QStringLiteral("fi-FI"));

    // Each popup closed below must hand the keys back to the editor: a letter typed next has to
    // land in the draft.
    const auto typedLands = [&](const QString &letter) {
        QTRY_VERIFY(textView()->hasFocus());
        const QString before = view->draft();
        typeText(letter);
        QTRY_COMPARE(view->draft(), before + letter);
    };

    // The speech language: picked with the pointer and the list's keys; a letter after it is text.
    auto *language = view->findChild<QComboBox *>(QStringLiteral("dictationLanguage"));
    QVERIFY(language);
    clickAt(centreOf(language));
    QTRY_VERIFY(language->view()->isVisible());
    keys({QStringLiteral("Down"), QStringLiteral("Return")});
    QTRY_COMPARE(m_settings->text(languageKey, QString()), QStringLiteral("en-US"));
    typedLands(QStringLiteral("s"));
    // The language is unchanged after the "s", so that key went to the editor and not to the list.
    QCOMPARE(m_settings->text(languageKey, QString()), QStringLiteral("en-US"));

    // The type menu and the project menu.
    {
        QProcess driver;
        clickThenKeys(driver, centreOf(view->typeMenu()),
                      {QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Return")});
        QTRY_COMPARE(view->kind(), Kind::task);
        // xdotool is waited for only after the menu has closed and the kind has changed.
        QVERIFY(driver.waitForFinished(10000));
    }
    typedLands(QStringLiteral("o"));
    {
        QProcess driver;
        clickThenKeys(driver, centreOf(view->projectMenu()),
                      {QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Return")});
        QTRY_COMPARE(view->project(), uuidText(m_garden));
        QVERIFY(driver.waitForFinished(10000));
    }
    typedLands(QStringLiteral("w"));

    // The day of a continuation, from the calendar.
    typedLands(QStringLiteral(" -c "));
    QTRY_VERIFY(view->continueRow()->isVisible());
    QDateEdit *day = view->continueOn();
    // A press 8 pixels from the right end of the date field opens its calendar popup.
    clickAt(day->mapToGlobal(QPoint(day->width() - 8, day->height() / 2)));
    QTRY_VERIFY(day->calendarWidget()->isVisible());
    // Right moves one day and Return picks it, which also closes the calendar.
    keys({QStringLiteral("Right"), QStringLiteral("Return")});
    QTRY_VERIFY(view->continueDate().has_value());
    QTRY_VERIFY(!day->calendarWidget()->isVisible());
    typedLands(QStringLiteral("n"));

    // Dictate and stop: the editor holds the keys all along, and Enter saves after.
    auto *dictate = view->findChild<SymbolButton *>(QStringLiteral("dictationButton"));
    QVERIFY(dictate);
    clickAt(centreOf(dictate));
    QTRY_VERIFY(m_voice->isRecording());
    QTRY_VERIFY(textView()->hasFocus());
    clickAt(centreOf(dictate));
    QTRY_VERIFY(!m_voice->isBusy());
    typedLands(QStringLiteral("e"));
    // The letters typed between steps spell "sow", so a saved text starting with it shows that
    // every step left the editor the keys; " -c " makes the entry's kind resume.
    const qsizetype entries = m_store->entries().size();
    keys({QStringLiteral("Return")});
    QTRY_COMPARE(m_store->entries().size(), entries + 1);
    QCOMPARE(m_store->entries().last().kind, Kind::resume);
    QVERIFY2(m_store->entries().last().text.startsWith(QStringLiteral("sow")),
             qPrintable(m_store->entries().last().text));
    QTRY_VERIFY(!m_capture->panel()->isVisible());
}

void TestCaptureCardX11::aClickWithoutMotionLeavesThePanel()
{
    putBackdropBehind(lightWindow);
    showPanel();
    CapturePanel *panel = m_capture->panel();
    const QRect before = panel->geometry();
    // The watch counts motion on the backdrop, which receives motion only while the panel holds no
    // pointer grab.
    MotionWatch watch(&m_backdrop);

    // On the title and on the card's bare background, a quick click each.
    const QPoint title = card()->dragHandle()->mapToGlobal(QPoint(30, card()->dragHandle()->height() / 2));
    const QPoint background =
        panel->mapToGlobal(QPoint(before.width() / 2, card()->editor()->mapTo(card(), QPoint(0, 0)).y() - 8));
    for (const QPoint at : {title, background}) {
        clickAt(at);
        // Over the window behind, the pointer is free: no one drags with it.
        const int seen = watch.moves;
        pointerTo(before.bottomRight() + QPoint(60, 60));
        pointerTo(before.bottomRight() + QPoint(90, 80));
        QTRY_VERIFY(watch.moves > seen);
        // The geometry is unchanged and the editor still has focus, so a click without motion
        // neither moves the panel nor takes the keys.
        QCOMPARE(panel->geometry(), before);
        QVERIFY(textView()->hasFocus());
    }

    // With motion while pressed, it moves, and by just as much.
    pointerTo(title);
    // Press, two moves adding up to (60, 30), then release; the panel must move by exactly that
    // amount.
    testsupport::xdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
    pointerTo(title + QPoint(20, 10));
    pointerTo(title + QPoint(60, 30));
    testsupport::xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
    QTRY_COMPARE(panel->geometry(), before.translated(60, 30));
    // The panel is put back so the next test finds it at its usual place.
    panel->move(before.topLeft());
    QTRY_COMPARE(panel->geometry(), before);
    hidePanel();
}

void TestCaptureCardX11::whatAppearsIsScrolledIntoView()
{
    showPanel();
    FloatingCapture *view = card();
    QCOMPARE(m_capture->panel()->size(), QSize(570, 400));
    // The bottom 10 pixels of the card are left out of the area that counts as shown.
    const QRect shown = view->rect().adjusted(0, 0, 0, -10);
    // Inside the card and drawn there on the screen: some of its pixels are
    // text, in red for an error. The screen is brought up to date first, so
    // what an earlier picture left there does not count.
    const auto inView = [&](const QWidget *w, bool red) {
        // Pending layouts are applied and the window is repainted at once, so geometry and pixels
        // are up to date before the grab.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        view->window()->repaint();
        // A widget counts only if it is visible and its whole rectangle lies inside the shown
        // area.
        if (!w->isVisible() || !shown.contains(QRect(w->mapTo(view, QPoint(0, 0)), w->size())))
            return false;
        const QImage shot = grabScreen(QRect(w->mapToGlobal(QPoint(0, 0)), w->size()));
        int ink = 0;
        for (int y = 0; y < shot.height(); ++y) {
            for (int x = 0; x < shot.width(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                // In red mode a pixel counts when red exceeds blue by 80 or more, so (220, 40, 40)
                // gives 180 and counts; otherwise any pixel darker than lightness 190 counts as
                // text.
                ink += red ? c.red() - c.blue() >= 80 : c.lightness() < 190;
            }
        }
        return ink >= 20;
    };

    // The routing message under the controls.
    view->setDraft(QString());
    view->pickProject(QString());
    // With no project picked and manual choice off, the project comes from "gd", which both
    // projects answer to.
    m_settings->setFlag(QStringLiteral("captureManualProject"), false);
    typeText(QStringLiteral("gd plant roses"));
    QTRY_COMPARE(view->draft(), QStringLiteral("gd plant roses"));
    // Return tries to save the draft and brings up the routing message instead.
    keys({QStringLiteral("Return")});
    QTRY_VERIFY(view->routingErrorLabel()->isVisible());
    QTRY_VERIFY(inView(view->routingErrorLabel(), true));
    keepScreenshot(QStringLiteral("capture-routing-message"));

    // The dictation caption while listening.
    m_settings->setText(SettingKeys::dictationLanguage.key, QStringLiteral("en-US"));
    auto *caption = view->findChild<PlainLabel *>(QStringLiteral("dictationCaption"));
    auto *dictate = view->findChild<SymbolButton *>(QStringLiteral("dictationButton"));
    QVERIFY(caption && dictate);
    dictate->click();
    QTRY_VERIFY(m_voice->isRecording());
    QTRY_COMPARE(caption->text(), QStringLiteral("Listening… Stop before editing or saving."));
    QTRY_VERIFY(inView(caption, false));
    keepScreenshot(QStringLiteral("capture-listening"));
    dictate->click();
    QTRY_VERIFY(!m_voice->isBusy());

    // A dictation error.
    m_settings->setText(SettingKeys::dictationLanguage.key, QStringLiteral("sv-SE"));
    auto *error = view->findChild<PlainLabel *>(QStringLiteral("dictationError"));
    QVERIFY(error);
    view->setDraft(QString());
    dictate->click();
    QTRY_VERIFY(error->isVisible());
    QTRY_VERIFY(inView(error, true));
    keepScreenshot(QStringLiteral("capture-dictation-error"));
    hidePanel();
}

QTEST_MAIN(TestCaptureCardX11)
#include "test_capturecard_x11.moc"

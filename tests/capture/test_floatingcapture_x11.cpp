#include "capture/capturecoordinator.h"
#include "capture/captureeditor.h"
#include "capture/capturepanel.h"
#include "capture/floatingcapture.h"
#include "capture/voicecapture.h"
#include "journal/store.h"
#include "journal/uuidtext.h"
#include "platform/settings.h"
#include "platform/x11/x11activewindow.h"
#include "platform/x11/x11hotkeybackend.h"
#include "testsupport/looks.h"
#include "testsupport/x11input.h"
#include "ui/plainlabel.h"
#include "ui/projectsuggestions.h"

#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

using namespace kesu;

namespace {

void xdotool(const QStringList &args)
{
    testsupport::xdotoolTakenIn(args);
}

void typeText(const QString &text)
{
    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), text});
}

// The panel as it stands on screen, with a margin of what lies around it.
QImage grabPanel(const QWidget *panel, int margin = 0)
{
    const QRect frame = panel->geometry().adjusted(-margin, -margin, margin, margin);
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
        .toImage();
}

// KESU_SCREENSHOT=/some/folder keeps a picture of each look for a person to check.
void keepScreenshot(QWidget *panel, const QString &name)
{
    if (!testsupport::screenshotsWanted())
        return;
    // Laid out and painted now, and sent to the server ahead of the grab,
    // which goes the same way.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    panel->repaint();
    testsupport::keepScreenshot(QPixmap::fromImage(grabPanel(panel, 24)), name);
}

} // namespace

// The whole quick-capture card on a real X server with a window manager,
// driven by real key presses.
class TestFloatingCaptureX11 : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void looksAsDescribedAtTheDefaultSize();
    void tabIsTakenOnlyInThePanelWhileItIsShown();
    void longProjectNamesStayInsideTheCard();

private:
    FloatingCapture *view() const
    {
        return qobject_cast<FloatingCapture *>(m_capture->panel()->hostingView()->rootView());
    }
    void showPanel();

    QTemporaryDir m_dir;
    std::unique_ptr<Store> m_store;
    std::unique_ptr<Settings> m_settings;
    std::unique_ptr<VoiceCapture> m_voice;
    std::unique_ptr<X11HotKeyBackend> m_hotKeys;
    std::unique_ptr<X11ActiveWindowTracker> m_windows;
    std::unique_ptr<CaptureCoordinator> m_capture;
    QUuid m_garden;
    QUuid m_gardenDesign;
    QWidget m_backdrop;
    QPlainTextEdit m_other; // another window of the same application
};

void TestFloatingCaptureX11::initTestCase()
{
    m_store = std::make_unique<Store>(m_dir.path());
    m_garden = *m_store->addProject(QStringLiteral("Garden"), 0, QStringLiteral("leaf"), {QStringLiteral("gd")});
    m_gardenDesign =
        *m_store->addProject(QStringLiteral("Greenhouse"), 2, QStringLiteral("book"), {QStringLiteral("gd")});
    m_settings = std::make_unique<Settings>(m_dir.path() + QStringLiteral("/settings.json"));
    m_voice = std::make_unique<VoiceCapture>();
    m_hotKeys = std::make_unique<X11HotKeyBackend>();
    m_windows = std::make_unique<X11ActiveWindowTracker>();
    m_capture = std::make_unique<CaptureCoordinator>(*m_store, *m_voice, *m_settings, *m_hotKeys, *m_windows);

    // A quiet desktop-like backdrop, so the pictures show the card as it would sit over a window.
    m_backdrop.setWindowTitle(QStringLiteral("backdrop"));
    m_backdrop.setAutoFillBackground(true);
    QPalette pal = m_backdrop.palette();
    pal.setColor(QPalette::Window, QColor(0x5a, 0x6e, 0x7a));
    m_backdrop.setPalette(pal);
    m_backdrop.setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
    m_backdrop.show();
    QVERIFY(QTest::qWaitForWindowExposed(&m_backdrop));

    m_other.setWindowTitle(QStringLiteral("other"));
    m_other.setGeometry(40, 40, 300, 200);
    m_other.show();
    QVERIFY(QTest::qWaitForWindowExposed(&m_other));
}

void TestFloatingCaptureX11::cleanupTestCase()
{
    m_capture.reset();
}

void TestFloatingCaptureX11::showPanel()
{
    m_capture->show();
    QVERIFY(QTest::qWaitForWindowActive(m_capture->panel()));
    QTRY_VERIFY(view()->editor()->textView()->hasFocus());
    QTRY_VERIFY(view()->focused());
}

void TestFloatingCaptureX11::looksAsDescribedAtTheDefaultSize()
{
    showPanel();
    CapturePanel *panel = m_capture->panel();
    FloatingCapture *card = view();
    QCOMPARE(panel->size(), QSize(570, 400));
    keepScreenshot(panel, QStringLiteral("capture-empty"));
    QVERIFY(card->placeholder()->isVisible());
    // One row of controls, the editor 100 tall, everything inside the card's margins.
    QCOMPARE(card->editor()->height(), 100);
    QCOMPARE(card->projectMenu()->y(), card->typeMenu()->y());
    const QRect inner = card->rect().adjusted(22, 22, -22, -22);
    for (QWidget *w : {static_cast<QWidget *>(card->projectMenu()), static_cast<QWidget *>(card->typeMenu()),
                       static_cast<QWidget *>(card->saveButton()), static_cast<QWidget *>(card->editor())}) {
        const QRect box(w->mapTo(card, QPoint(0, 0)), w->size());
        QVERIFY2(inner.contains(box), qPrintable(w->metaObject()->className()));
    }

    typeText(QStringLiteral("gd plant roses -c"));
    QTRY_COMPARE(card->draft(), QStringLiteral("gd plant roses -c"));
    QTRY_VERIFY(card->suggestions()->isVisible());
    QVERIFY(card->routingErrorLabel()->isHidden());
    xdotool({QStringLiteral("key"), QStringLiteral("Return")});
    QTRY_VERIFY(card->routingErrorLabel()->isVisible());
    QVERIFY(card->continueRow()->isVisible());
    keepScreenshot(panel, QStringLiteral("capture-several-projects"));

    card->setGlass(true);
    xdotool({QStringLiteral("key"), QStringLiteral("Tab")});
    QTRY_VERIFY(card->manuallySelectedProject());
    keepScreenshot(panel, QStringLiteral("capture-glass-chosen"));

    // Narrow, the controls stack.
    panel->resize(460, 560);
    QTRY_VERIFY(card->typeMenu()->y() > card->projectMenu()->y());
    keepScreenshot(panel, QStringLiteral("capture-narrow"));
    panel->resize(570, 400);

    // Leave the card as the other tests expect it.
    card->setGlass(false);
    card->setDraft(QString());
    m_capture->dismiss();
    QTRY_VERIFY(!panel->isVisible());
}

void TestFloatingCaptureX11::tabIsTakenOnlyInThePanelWhileItIsShown()
{
    showPanel();
    FloatingCapture *card = view();
    typeText(QStringLiteral("gd beans"));
    QTRY_COMPARE(card->draft(), QStringLiteral("gd beans"));
    QCOMPARE(card->suggestions()->matches().size(), 2);

    // Tab walks the two matches; the text stays free of tab characters.
    xdotool({QStringLiteral("key"), QStringLiteral("Tab")});
    QTRY_COMPARE(card->project(), uuidText(m_garden));
    xdotool({QStringLiteral("key"), QStringLiteral("Tab")});
    QTRY_COMPARE(card->project(), uuidText(m_gardenDesign));
    QCOMPARE(card->draft(), QStringLiteral("gd beans"));
    // Shift, Control or Super with Tab are not ours: they go on to the editor.
    for (const char *keys : {"shift+Tab", "ctrl+Tab", "super+Tab"})
        xdotool({QStringLiteral("key"), QString::fromLatin1(keys)});
    QCOMPARE(card->project(), uuidText(m_gardenDesign));

    // Hidden, the panel keeps its row and its draft, but a Tab typed into
    // another window of the application is that window's.
    m_capture->dismiss();
    QTRY_VERIFY(!m_capture->panel()->isVisible());
    m_other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&m_other));
    m_other.setFocus();
    QTRY_VERIFY(m_other.hasFocus());
    // Qt may count the window active before the server sends it the keys.
    QTRY_COMPARE(testsupport::inputFocusWindow(), quint64(m_other.winId()));
    xdotool({QStringLiteral("key"), QStringLiteral("Tab")});
    QTRY_COMPARE(m_other.toPlainText(), QStringLiteral("\t"));
    QCOMPARE(card->project(), uuidText(m_gardenDesign));

    showPanel();
    card->setDraft(QString());
    m_capture->dismiss();
}

void TestFloatingCaptureX11::longProjectNamesStayInsideTheCard()
{
    const QString longName = QString(90, QLatin1Char('x'));
    QVERIFY(m_store->addProject(longName, 3, QStringLiteral("star"), {QStringLiteral("lw")}));
    QVERIFY(m_store->addProject(QStringLiteral("Roses") + longName, 4, QStringLiteral("leaf"),
                                              {QStringLiteral("lw")}));
    showPanel();
    CapturePanel *panel = m_capture->panel();
    FloatingCapture *card = view();
    typeText(QStringLiteral("lw sow"));
    QTRY_COMPARE(card->draft(), QStringLiteral("lw sow"));
    QTRY_VERIFY(card->suggestions()->isVisible());
    QCOMPARE(card->suggestions()->chips().size(), 2);

    // Each chip fits the row on its own, shortened with "…", its keyword kept.
    auto inside = [card](const QWidget *w, const QRect &area) {
        return area.contains(QRect(w->mapTo(card, QPoint(0, 0)), w->size()));
    };
    const QRect inner = card->rect().adjusted(22, 22, -22, -22);
    const QWidget *row = card->suggestions();
    const QRect rowBox(row->mapTo(card, QPoint(0, 0)), row->size());
    QVERIFY(inner.contains(rowBox));
    for (const QPushButton *chip : card->suggestions()->chips()) {
        QTRY_VERIFY(chip->text().contains(QStringLiteral("…")));
        QVERIFY(chip->text().endsWith(QStringLiteral(" · lw")));
        QVERIFY2(chip->width() <= rowBox.width(), qPrintable(QString::number(chip->width())));
        QVERIFY(chip->accessibleName().startsWith(chip->property("projectName").toString()));
    }
    QVERIFY(inside(card->suggestions()->chips().first(), rowBox));
    keepScreenshot(panel, QStringLiteral("capture-long-project-names"));

    // Chosen, the long name in the project menu pushes nothing out either.
    const QString firstShown = card->suggestions()->chips().first()->property("projectID").toString();
    xdotool({QStringLiteral("key"), QStringLiteral("Tab")});
    QTRY_COMPARE(card->project(), firstShown);
    for (QWidget *w : {static_cast<QWidget *>(card->projectMenu()), static_cast<QWidget *>(card->typeMenu()),
                       static_cast<QWidget *>(card->saveButton()), static_cast<QWidget *>(card->editor())})
        QVERIFY2(inside(w, inner), qPrintable(w->metaObject()->className()));
    keepScreenshot(panel, QStringLiteral("capture-long-project-chosen"));

    card->setDraft(QString());
    m_capture->dismiss();
    QTRY_VERIFY(!panel->isVisible());
}

QTEST_MAIN(TestFloatingCaptureX11)
#include "test_floatingcapture_x11.moc"

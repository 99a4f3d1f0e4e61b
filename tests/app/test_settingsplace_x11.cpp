// "Settings…" opens the settings window over the main window, on a real X
// server with a plain window manager: transient for it (WM_TRANSIENT_FOR)
// and centred on it, wherever the main window stands.
#include "app/solvaneapp.h"
#include "capture/shortcutsettings.h"
#include "window/shell/contentview.h"

#include <QApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <xcb/xcb.h>

#include <cstdlib>

using namespace kesu;

namespace {

// The window the X server records the given one as transient for; 0 for none.
quint64 transientFor(quint64 window)
{
    // A null display name makes xcb use DISPLAY, the X server the test runs on.
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    quint64 parent = 0;
    // On a failed connection no request is sent and the result stays 0, but the connection is
    // still disconnected below.
    if (!xcb_connection_has_error(connection)) {
        const xcb_get_property_cookie_t cookie =
            xcb_get_property(connection, 0, xcb_window_t(window), XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 0, 1);
        if (xcb_get_property_reply_t *reply = xcb_get_property_reply(connection, cookie, nullptr)) {
            // The length is in bytes, so 4 means one window id; a missing or differently typed
            // property gives 0 and leaves parent at 0.
            if (xcb_get_property_value_length(reply) >= 4)
                parent = *static_cast<const xcb_window_t *>(xcb_get_property_value(reply));
            std::free(reply);
        }
    }
    xcb_disconnect(connection);
    return parent;
}

} // namespace

class TestSettingsPlaceX11 : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Set once, before any SolvaneApp is made, so every row works in the same scratch home.
        qputenv("HOME", m_home.path().toUtf8());
        qputenv("XDG_DATA_HOME", (m_home.path() + QStringLiteral("/data")).toUtf8());
        qputenv("XDG_CONFIG_HOME", (m_home.path() + QStringLiteral("/config")).toUtf8());
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/kesu-test-bus");
    }

    void centredOverTheMainWindow_data()
    {
        QTest::addColumn<QPoint>("at");
        QTest::newRow("top left") << QPoint(0, 0);
        QTest::newRow("right and low") << QPoint(700, 250);
    }

    void centredOverTheMainWindow()
    {
        QFETCH(QPoint, at);
        SolvaneApp app;
        ContentView *main = app.mainWindow();
        // Size and place are set before showing, so the window manager maps the window at the
        // row's point.
        main->resize(1150, 800);
        main->move(at);
        app.showMainWindow();
        QVERIFY(QTest::qWaitForWindowExposed(main));
        // Frame and client geometry differ only once the window manager has framed the window;
        // before that the frame's corner would not be comparable with at.
        QTRY_VERIFY(main->frameGeometry() != main->geometry());
        QTRY_COMPARE(main->frameGeometry().topLeft(), at);

        app.showSettingsWindow();
        ShortcutSettings *settings = app.settingsWindow();
        QVERIFY(QTest::qWaitForWindowExposed(settings));
        QTRY_COMPARE(transientFor(settings->winId()), quint64(main->winId()));
        const auto offCentre = [&] { return settings->frameGeometry().center() - main->frameGeometry().center(); };
        // Up to 4 pixels in all is allowed, e.g. 2 across and 2 down passes.
        QTRY_VERIFY2(offCentre().manhattanLength() <= 4,
                     qPrintable(QStringLiteral("%1,%2 off the main window's centre")
                                    .arg(offCentre().x())
                                    .arg(offCentre().y())));
        settings->close();
        QTRY_VERIFY(!settings->isVisible());
    }

private:
    // Lives for the whole test case, so the paths put in the environment stay valid for every row.
    QTemporaryDir m_home;
};

QTEST_MAIN(TestSettingsPlaceX11)
#include "test_settingsplace_x11.moc"

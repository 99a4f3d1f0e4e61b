// The desktop opener hands links and files to the desktop's handler for
// their scheme. A handler of the test's own stands in for the browser and
// the file viewer, so nothing is launched.
#include "platform/qt/desktopurlopener.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QtTest>

class Receiver : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> received;

public Q_SLOTS:
    void handle(const QUrl &url) { received.append(url); }
};

class TestUrlOpener : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void opensThroughTheDesktopHandler_data()
    {
        QTest::addColumn<QString>("scheme");
        QTest::addColumn<QUrl>("url");
        QTest::newRow("web") << "https" << QUrl(QStringLiteral("https://example.org/a?b=1"));
        QTest::newRow("file") << "file" << QUrl::fromLocalFile(QStringLiteral("/d/my plan.pdf"));
    }

    void opensThroughTheDesktopHandler()
    {
        QFETCH(QString, scheme);
        QFETCH(QUrl, url);
        Receiver receiver;
        QDesktopServices::setUrlHandler(scheme, &receiver, "handle");
        const bool opened = kesu::DesktopUrlOpener::shared().open(url);
        QDesktopServices::unsetUrlHandler(scheme);
        QVERIFY(opened);
        QCOMPARE(receiver.received, QList<QUrl>{url});
    }
};

QTEST_MAIN(TestUrlOpener)
#include "test_urlopener.moc"

// The real program over a journal that holds, among a few thousand ordinary
// entries, an idea of today whose text is one run of 300,000 letters
// without a space: a minified script or an encoded picture pasted whole.
// The window paints its day and answers, and the text stays whole.
//
// KESU_LONGTEXT_BINARY runs another build of the program.
#include "journal/journalcoding.h"
#include "testsupport/screenshots.h"
#include "testsupport/tempfolder.h"
#include "testsupport/x11tools.h"

#include <QDate>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScopeGuard>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

using namespace kesu;
using testsupport::activeWindowName;
using testsupport::activeWindowPid;
using testsupport::runXdotool;

namespace {

const QString longText(300'000, QLatin1Char('x'));
const QUuid longIdea = QUuid::fromString(QStringLiteral("6C2F3D4E-5A61-4B7C-8D9E-0F1A2B3C4D5E"));

// Years of entries of every kind, the last thirty of them today, and the
// long idea first of today's.
QByteArray journal()
{
    Journal j;
    Project garden;
    garden.id = QUuid::createUuid();
    garden.name = QStringLiteral("Garden");
    garden.symbol = QStringLiteral("leaf");
    j.projects.append(garden);
    const DateStamp today = dateStampFrom(QDate::currentDate().startOfDay()) + 60;
    constexpr int count = 3'000;
    for (int i = 0; i < count; ++i) {
        const bool ofToday = i >= count - 30;
        if (i == count - 30) {
            // First of today's: its card is among the first the day shows.
            Entry idea;
            idea.id = longIdea;
            idea.text = longText;
            idea.kind = Kind::idea;
            idea.date = today - 30.0;
            idea.projectID = garden.id;
            j.entries.append(idea);
        }
        Entry e;
        e.id = QUuid::createUuid();
        e.text = QStringLiteral("Thought number %1 about the beds by the fence, with a few more words so that it "
                                "reads like a real note")
                     .arg(i);
        e.kind = ofToday ? (i % 3 ? Kind::task : Kind::note) : captureKinds[std::size_t(i) % captureKinds.size()];
        e.date = ofToday ? today + (i - count + 30) * 60.0 : 700'000'000.0 + i * 3'600.0;
        if (i % 2)
            e.projectID = garden.id;
        j.entries.append(e);
    }
    return *encodeJournal(j, nullptr);
}

bool panelMade()
{
    return !runXdotool({QStringLiteral("search"), QStringLiteral("--name"), QStringLiteral("Kesu quick capture")})
                .isEmpty();
}

// The share of the picture that is not black: a window mapped but never
// painted shows the black of the screen beneath.
double painted(const QImage &picture)
{
    qsizetype lit = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x)
            lit += qGray(picture.pixel(x, y)) > 32;
    }
    return picture.isNull() ? 0 : double(lit) / (qsizetype(picture.width()) * picture.height());
}

} // namespace

class TestLongTextEndToEnd : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void dayWithALongUnbrokenIdeaOpens();
};

void TestLongTextEndToEnd::dayWithALongUnbrokenIdeaOpens()
{
    QTemporaryDir home;
    const QString data = home.path() + QStringLiteral("/data/Solvane");
    const QString journalPath = data + QStringLiteral("/entries.json");
    QVERIFY(testsupport::writeAll(journalPath, journal()));
    QVERIFY(testsupport::writeAll(home.path() + QStringLiteral("/config/Kesu/settings.json"),
                                  R"({"hasSeenWelcome":true})"));

    QProcess kesu;
    kesu.setProcessEnvironment(testsupport::scratchHomeEnvironment(home.path()));
    kesu.setProcessChannelMode(QProcess::ForwardedChannels);
    kesu.start(qEnvironmentVariable("KESU_LONGTEXT_BINARY", QStringLiteral(KESU_BINARY)), {});
    QVERIFY(kesu.waitForStarted());
    const auto stop = qScopeGuard([&] {
        kesu.kill();
        kesu.waitForFinished(5000);
    });

    // The capture panel's window is made once the main window has painted,
    // which a window stuck laying out the day never does.
    QTRY_COMPARE_WITH_TIMEOUT(activeWindowPid(), kesu.processId(), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(panelMade(), 30000);
    const WId window = runXdotool({QStringLiteral("getactivewindow")}).toULongLong();
    QVERIFY(window != 0);
    const QImage shown = QGuiApplication::primaryScreen()->grabWindow(window).toImage();
    testsupport::keepScreenshot(shown, QStringLiteral("longtext-day"));
    QVERIFY2(painted(shown) > 0.5, qPrintable(QString::number(painted(shown))));

    // It answers: the shortcut brings up the panel, Escape puts it away.
    runXdotool({QStringLiteral("key"), QStringLiteral("alt+f")});
    QTRY_VERIFY_WITH_TIMEOUT(activeWindowName().startsWith(QStringLiteral("Kesu quick capture")), 20000);
    runXdotool({QStringLiteral("key"), QStringLiteral("Escape")});
    QTRY_COMPARE_WITH_TIMEOUT(activeWindowPid(), kesu.processId(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!activeWindowName().startsWith(QStringLiteral("Kesu quick capture")), 10000);

    kesu.terminate();
    QVERIFY(kesu.waitForFinished(10000));
    // The text is kept whole.
    QString error;
    const std::optional<Journal> kept = decodeJournal(testsupport::readAll(journalPath), &error);
    QVERIFY2(kept, qPrintable(error));
    const auto idea =
        std::find_if(kept->entries.cbegin(), kept->entries.cend(), [](const Entry &e) { return e.id == longIdea; });
    QVERIFY(idea != kept->entries.cend());
    QCOMPARE(idea->text, longText);
}

QTEST_MAIN(TestLongTextEndToEnd)
#include "test_longtext_e2e_x11.moc"

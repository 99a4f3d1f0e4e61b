// The day page's banner of fetched excerpts, read from the real Fetch inbox:
// what it counts, what it ignores, how it follows the inbox and where it leads.
#include "fetch/fetchrecords.h"
#include "journal/uuidtext.h"
#include "pagetesthelpers.h"
#include "windowfixture.h"

#include <QAbstractButton>
#include <QCryptographicHash>
#include <QtTest>

using namespace kesu;
using testsupport::WindowFixture;
using namespace testsupport::pages;

namespace {

// Builds one inbox record for the tests. The id is the SHA-256 hex of n, so every n gives its own
// 64-character id, and the link, title and text carry n so that records can be told apart.
FetchedIdea idea(int n, const QString &state, DateStamp capturedAt)
{
    FetchedIdea i;
    i.id = QString::fromLatin1(QCryptographicHash::hash(QByteArray::number(n), QCryptographicHash::Sha256).toHex());
    i.source = QStringLiteral("claude");
    i.sourceURL = QStringLiteral("https://claude.ai/chat/%1").arg(n);
    i.title = QStringLiteral("Conversation %1").arg(n);
    i.text = QStringLiteral("Excerpt %1").arg(n);
    i.capturedAt = capturedAt;
    i.state = state;
    return i;
}

// A window whose Fetch service found this inbox on disk.
struct BannerFixture
{
    // The file is written while `written` is initialised, which comes after `f` and before `fetch`
    // in the member order. So the store folder exists first, and the FetchService finds the inbox
    // on disk when it is constructed. Moving `fetch` above `written` would let the service start
    // before the file is there.
    explicit BannerFixture(const QList<FetchedIdea> &ideas)
        : written(testsupport::writeAll(f.store.folder() + QStringLiteral("/fetched-ideas.json"), *encodeInbox(ideas)))
    {
    }

    // Builds the window only when called. A test can therefore change the store or the project
    // list first, as followsTheInboxNotTheFilters does.
    ContentView &make()
    {
        window = std::make_unique<ContentView>(f.store, f.voice, f.capture, fetch, f.settings, f.files);
        window->resize(1150, 800);
        window->show();
        settle();
        return *window;
    }

    WindowFixture f;
    bool written;
    FakeCredentialStore credentials;
    FetchService fetch{f.store, f.settings, credentials, false};
    std::unique_ptr<ContentView> window;
};

// Searches the whole page tree and returns the first "fetchedBanner" that is visible to the page.
// A hidden one counts as no banner, so this returns nullptr.
QAbstractButton *banner(ContentView &window)
{
    for (auto *b : window.page()->findChildren<QAbstractButton *>(QStringLiteral("fetchedBanner")))
        if (b->isVisibleTo(window.page()))
            return b;
    return nullptr;
}

// Gives an empty string when there is no banner, which is what the data rows expect for "no
// banner".
QString bannerText(ContentView &window)
{
    QAbstractButton *b = banner(window);
    return b ? b->accessibleName() : QString();
}

} // namespace

class TestDayBanner : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void counts_data()
    {
        QTest::addColumn<QStringList>("inbox"); // state@days before today
        QTest::addColumn<QString>("text");      // empty: no banner

        QTest::newRow("one pending today")
            << QStringList{"pending@0"} << "Kesu fetched 1 thoughts · review your day's draft";
        // Four records: three dated today and one a day back. Only today's three are counted.
        QTest::newRow("three today, one yesterday") << QStringList{"pending@0", "pending@1", "pending@0", "pending@0"}
                                                    << "Kesu fetched 3 thoughts · review your day's draft";
        QTest::newRow("kept and set aside ones do not count") << QStringList{"accepted@0", "dismissed@0", "pending@0"}
                                                              << "Kesu fetched 1 thoughts · review your day's draft";
        // No record is both pending and dated today, so the banner must not show at all.
        QTest::newRow("none pending today") << QStringList{"accepted@0", "dismissed@0", "pending@1"} << "";
        QTest::newRow("empty inbox") << QStringList{} << "";
    }

    void counts()
    {
        QFETCH(QStringList, inbox);
        QFETCH(QString, text);
        QList<FetchedIdea> ideas;
        // Captured at noon, so no test run near midnight moves one to another day.
        const QDateTime noon(QDate::currentDate(), QTime(12, 0));
        // Each entry "state@days" becomes one record. For example, "pending@1" is a pending idea
        // captured at noon one day before today. The index i keeps the ids distinct.
        for (int i = 0; i < inbox.size(); ++i) {
            const QStringList parts = inbox.at(i).split('@');
            ideas << idea(i, parts.at(0), dateStampFrom(noon.addDays(-parts.at(1).toInt())));
        }
        BannerFixture b(ideas);
        QVERIFY(b.written);
        // The service loaded every record from the file, not only the pending ones of today.
        QCOMPARE(b.fetch.ideas().size(), ideas.size());
        QVERIFY(!b.fetch.enabled());
        ContentView &window = b.make();
        QCOMPARE(bannerText(window), text);
        if (!text.isEmpty()) {
            // Once shown, the banner must take focus from Tab, and its visible text must equal its
            // accessible name.
            QCOMPARE(banner(window)->focusPolicy() & Qt::TabFocus, Qt::TabFocus);
            QCOMPARE(banner(window)->property("text").toString(), text);
        }
    }

    void followsTheInboxNotTheFilters()
    {
        // Today at noon. Subtracting 86400 below gives noon of the day before.
        const DateStamp now = dateStampFrom(QDateTime(QDate::currentDate(), QTime(12, 0)));
        // Two pending records dated today and one dated the day before.
        BannerFixture b({idea(1, "pending", now), idea(2, "pending", now), idea(3, "pending", now - 86400)});
        // The project exists but owns nothing. Filtering on it would hide every entry, yet it must
        // leave the banner alone.
        const auto garden = b.f.store.addProject(QStringLiteral("Garden"), 0, QStringLiteral("leaf"));
        ContentView &window = b.make();
        QCOMPARE(bannerText(window), QStringLiteral("Kesu fetched 2 thoughts · review your day's draft"));

        // Neither the project filter nor the search narrows it.
        window.state().setProject(uuidText(*garden));
        window.state().setQuery(QStringLiteral("nothing matches this"));
        settle();
        QCOMPARE(bannerText(window), QStringLiteral("Kesu fetched 2 thoughts · review your day's draft"));

        // The day before has its own.
        const DateStamp today = window.state().date();
        // Moving to the day before counts only that day's single record.
        window.state().setDate(today - 86400);
        settle();
        QCOMPARE(bannerText(window), QStringLiteral("Kesu fetched 1 thoughts · review your day's draft"));
        window.state().setDate(today);
        settle();

        // Setting one aside or keeping one lowers the count at once.
        QSignalSpy changed(&b.fetch, &FetchService::ideasChanged);
        // Dismissing emits ideasChanged once, right away. The banner may update later, so
        // QTRY_COMPARE waits for it.
        b.fetch.dismiss(b.fetch.ideas().at(0));
        QCOMPARE(changed.size(), 1);
        QTRY_COMPARE(bannerText(window), QStringLiteral("Kesu fetched 1 thoughts · review your day's draft"));
        // Accepting the other record for today leaves no pending one for today, so the banner goes
        // away.
        QVERIFY(b.fetch.accept(b.fetch.ideas().at(1), QStringLiteral("Kept excerpt"), Kind::note, std::nullopt));
        QTRY_VERIFY(!banner(window));

        // Pressing it opens Fetch and keeps the day.
        window.state().setDate(today - 86400);
        settle();
        QVERIFY(banner(window));
        banner(window)->click();
        settle();
        // The click switches to the Fetch section and does not reset the chosen date.
        QCOMPARE(window.state().section(), Section::fetch);
        QCOMPARE(window.state().date(), today - 86400);
    }
};

QTEST_MAIN(TestDayBanner)
#include "test_daybanner.moc"

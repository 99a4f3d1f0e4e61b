// What the Fetch page shows of the inbox: its two lists, its labels and the
// addresses "Source" may open.
#include "fetch/fetchlists.h"

#include <QtTest>

using namespace kesu;

// Registers std::optional<QString> so it can be used as a QTest data column in reviewError_data.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// Makes one inbox record with a fixed source, URL and title. Its text comes from the id, so ids
// alone tell records apart.
FetchedIdea idea(const QString &id, DateStamp capturedAt, const QString &state = QStringLiteral("pending"))
{
    FetchedIdea i;
    i.id = id;
    i.source = QStringLiteral("chatgpt");
    i.sourceURL = QStringLiteral("https://chatgpt.com/c/1");
    i.title = QStringLiteral("t");
    i.text = QStringLiteral("text of ") + id;
    i.capturedAt = capturedAt;
    i.state = state;
    return i;
}

// Reduces a list to its ids so that order can be compared as plain strings.
QStringList ids(const QList<FetchedIdea> &ideas)
{
    QStringList out;
    for (const FetchedIdea &i : ideas)
        out << i.id;
    return out;
}

// 3 pending among 60 handled: h0..h59 in inbox order, alternately accepted
// and dismissed, captured in the reverse of their arrival; the pending ones
// lie early, middle and late in the file.
QList<FetchedIdea> fixture()
{
    QList<FetchedIdea> ideas;
    // h<n> is captured at 1000 - n, so h0 has the latest capture but the earliest arrival. Even n
    // is accepted and odd n is dismissed. p-old goes before h0 and p-new before h30.
    for (int n = 0; n < 60; ++n) {
        if (n == 0)
            ideas << idea(QStringLiteral("p-old"), 100);
        if (n == 30)
            ideas << idea(QStringLiteral("p-new"), 300);
        ideas << idea(QStringLiteral("h%1").arg(n), 1000 - n,
                      n % 2 ? QStringLiteral("dismissed") : QStringLiteral("accepted"));
    }
    ideas << idea(QStringLiteral("p-mid"), 200);
    return ideas;
}

} // namespace

class TestFetchLists : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Pending ideas are listed by capture time, newest first, with ties in file order. Handled
    // ideas are listed in reverse file order, at most 50 of them.
    void lists_data()
    {
        QTest::addColumn<QList<FetchedIdea>>("ideas");
        QTest::addColumn<QStringList>("pending");
        QTest::addColumn<QStringList>("earlier");

        QTest::newRow("empty") << QList<FetchedIdea>{} << QStringList{} << QStringList{};

        QStringList last50;
        // h59 down to h10: the last 50 handled ideas in reverse file order. h0..h9 are dropped
        // even though they have the latest capture times.
        for (int n = 59; n >= 10; --n)
            last50 << QStringLiteral("h%1").arg(n);
        QTest::newRow("3 pending, 60 handled") << fixture() << QStringList{"p-new", "p-mid", "p-old"} << last50;

        // Equal capture times keep inbox order; a later capture goes above an
        // earlier one lying later in the file.
        QTest::newRow("ties and file order")
            << QList<FetchedIdea>{idea("a", 5), idea("b", 7), idea("c", 5), idea("d", 7.5), idea("e", 5)}
            << QStringList{"d", "b", "a", "c", "e"} << QStringList{};

        // Only the exact word is pending; anything else is handled, order of
        // arrival, not of capture.
        QTest::newRow("state words") << QList<FetchedIdea>{idea("x", 9, "Pending"), idea("y", 1, "pending "),
                                                           idea("z", 5, "hand-edited"), idea("w", 3, "pending"),
                                                           idea("v", 2, "")}
                                     << QStringList{"w"} << QStringList{"v", "z", "y", "x"};

        // Exactly 50 handled ideas, at the cap, all appear from a49 down to a0.
        QList<FetchedIdea> handled;
        for (int n = 0; n < 50; ++n)
            handled << idea(QStringLiteral("a%1").arg(n), n, "accepted");
        QStringList all50;
        for (int n = 49; n >= 0; --n)
            all50 << QStringLiteral("a%1").arg(n);
        QTest::newRow("exactly 50 handled") << handled << QStringList{} << all50;
    }

    void lists()
    {
        QFETCH(QList<FetchedIdea>, ideas);
        QFETCH(QStringList, pending);
        QFETCH(QStringList, earlier);
        QCOMPARE(ids(FetchLists::pending(ideas)), pending);
        // The count and the review title must agree with the length of the pending list.
        QCOMPARE(FetchLists::pendingCount(ideas), pending.size());
        QCOMPARE(ids(FetchLists::earlier(ideas)), earlier);
        QCOMPARE(FetchLists::reviewTitle(pending.size()),
                 QStringLiteral("Fetched ideas · %1 to review").arg(pending.size()));
    }

    // The four known sources have fixed names, and only claude-code adds "· reported work" on
    // cards. Other sources are capitalized word by word, and markup passes through unchanged.
    void labels_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("toggle");
        QTest::addColumn<QString>("card");
        QTest::newRow("chatgpt") << "chatgpt"
                                 << "ChatGPT"
                                 << "ChatGPT";
        QTest::newRow("claude") << "claude"
                                << "Claude"
                                << "Claude";
        QTest::newRow("grok") << "grok"
                              << "Grok"
                              << "Grok";
        QTest::newRow("claude-code") << "claude-code"
                                     << "Claude Code"
                                     << "Claude Code · reported work";
        QTest::newRow("unknown, hyphen") << "my-tool"
                                         << "My-tool"
                                         << "My-tool";
        QTest::newRow("upper case") << "CHATGPT"
                                    << "Chatgpt"
                                    << "Chatgpt";
        QTest::newRow("markup") << "<b>x</b>"
                                << "<b>x</b>"
                                << "<b>x</b>";
    }

    void labels()
    {
        QFETCH(QString, source);
        QFETCH(QString, toggle);
        QFETCH(QString, card);
        QCOMPARE(FetchLists::toggleLabel(source), toggle);
        QCOMPARE(FetchLists::cardLabel(source), card);
        // The order is fixed at these four, whatever the row.
        QCOMPARE(FetchLists::sourceOrder(), (QStringList{"chatgpt", "claude", "grok", "claude-code"}));
    }

    // Words are split only on white space, so a hyphen starts no new word. Each word's first
    // character is raised and the rest lowered, with the white space kept as written. A letter
    // outside the Basic Multilingual Plane, held as a surrogate pair, is upper-cased as one
    // character.
    void capitalized_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("accepted") << "accepted"
                                  << "Accepted";
        QTest::newRow("dismissed") << "dismissed"
                                   << "Dismissed";
        QTest::newRow("hyphen is no break") << "hand-edited"
                                            << "Hand-edited";
        QTest::newRow("mixed case") << "rE-oPENED"
                                    << "Re-opened";
        QTest::newRow("white space kept") << "two  words\tand\nmore"
                                          << "Two  Words\tAnd\nMore";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("non-ASCII") << QStringLiteral("élan ärger") << QStringLiteral("Élan Ärger");
        QTest::newRow("outside the BMP") << QStringLiteral("\U00010428x") << QStringLiteral("\U00010400x");
        QTest::newRow("digit first") << "2nd TRY"
                                     << "2nd Try";
    }

    void capitalized()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(FetchLists::capitalized(text), expected);
    }

    // Only https and file addresses open. http, other schemes, relative paths, an https address
    // without a host and addresses that fail to parse are all refused.
    void openableSource_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("opens");
        QTest::newRow("https chat") << "https://chatgpt.com/c/abc" << true;
        QTest::newRow("file folder") << "file:///home/ann/project" << true;
        QTest::newRow("upper-case scheme") << "HTTPS://claude.ai/chat/1" << true;
        QTest::newRow("http") << "http://chatgpt.com/c/abc" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("other handler") << "ssh://host/x" << false;
        QTest::newRow("mailto") << "mailto:a@b.c" << false;
        QTest::newRow("relative") << "/etc/passwd" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("no host") << "https:///path" << false;
        QTest::newRow("does not parse") << "https://exa mple.com/<x>" << false;
        QTest::newRow("bad percent") << "https://example.com/%zz" << false;
    }

    void openableSource()
    {
        QFETCH(QString, url);
        QFETCH(bool, opens);
        const std::optional<QUrl> opened = FetchLists::openableSource(url);
        QCOMPARE(opened.has_value(), opens);
        if (opens)
            QCOMPARE(opened->toString(QUrl::FullyEncoded).toLower(), url.toLower());
    }

    // When both errors exist, the Fetch one is shown.
    void reviewError_data()
    {
        QTest::addColumn<std::optional<QString>>("fetch");
        QTest::addColumn<std::optional<QString>>("store");
        QTest::addColumn<std::optional<QString>>("shown");
        const std::optional<QString> none;
        const std::optional<QString> listener = QStringLiteral("Fetch could not listen locally: in use");
        const std::optional<QString> journal = QStringLiteral("Could not save: disk full");
        QTest::newRow("neither") << none << none << none;
        QTest::newRow("store only") << none << journal << journal;
        // Kept as written, even when the Fetch text is an old listener failure.
        QTest::newRow("both: fetch first") << listener << journal << listener;
        QTest::newRow("fetch only") << listener << none << listener;
    }

    void reviewError()
    {
        QFETCH(std::optional<QString>, fetch);
        QFETCH(std::optional<QString>, store);
        QFETCH(std::optional<QString>, shown);
        QCOMPARE(FetchLists::reviewError(fetch, store), shown);
    }

    // 13:05:42 UTC on 7 October. The US English form shows "Oct 7" and "1:05" without seconds.
    // Helsinki is three hours ahead in early October, so the Finnish form shows "16.05".
    void dateText()
    {
        // The abbreviated date and the short time, in the locale and zone given.
        const DateStamp stamp = dateStampFrom(QDateTime(QDate(2024, 10, 7), QTime(13, 5, 42), QTimeZone::utc()));
        const QString us =
            FetchLists::dateText(stamp, QLocale(QLocale::English, QLocale::UnitedStates), QTimeZone::utc());
        QVERIFY2(us.contains(QStringLiteral("Oct 7")) && us.contains(QStringLiteral("1:05")), qPrintable(us));
        QVERIFY2(!us.contains(QStringLiteral("42")), qPrintable(us));
        const QString helsinki = FetchLists::dateText(stamp, QLocale(QLocale::Finnish, QLocale::Finland),
                                                      QTimeZone(QByteArrayLiteral("Europe/Helsinki")));
        QVERIFY2(helsinki.contains(QStringLiteral("16.05")), qPrintable(helsinki));
    }
};

QTEST_GUILESS_MAIN(TestFetchLists)
#include "test_fetchlists.moc"

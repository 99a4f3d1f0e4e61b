/*
 * Checks two fetch rules: how a captured URL is validated and normalised for its source, and how
 * an excerpt's id is derived. URL rows pair a source and raw text with the expected kept URL, or
 * with no value when the URL must be refused. Every accepted result is fed back in to confirm that
 * it no longer changes. The id rows fix known digests, so any change to the hashed input shows up
 * as a failure.
 */
#include "fetch/fetchrules.h"

#include <QRegularExpression>
#include <QTest>

using namespace kesu;

// Lets std::optional<QString> serve as a column type in the data tables.
Q_DECLARE_METATYPE(std::optional<QString>)

class TestFetchRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void validatedURL_data();
    void validatedURL();
    void contentId_data();
    void contentId();
};

void TestFetchRules::validatedURL_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("raw");
    QTest::addColumn<std::optional<QString>>("expected");
    const auto none = std::optional<QString>();
    // none marks a refused URL, and is wraps the text that is expected to be kept.
    const auto is = [](const char *text) { return std::optional<QString>(QString::fromUtf8(text)); };

    QTest::newRow("chatgpt") << "chatgpt"
                             << "https://chatgpt.com/c/abc" << is("https://chatgpt.com/c/abc");
    // The query and fragment are dropped from the kept URL, so links that differ only in them name
    // the same chat.
    QTest::newRow("query and fragment dropped")
        << "chatgpt"
        << "https://chatgpt.com/c/abc?model=x#end" << is("https://chatgpt.com/c/abc");
    QTest::newRow("claude chat path") << "claude"
                                      << "https://claude.ai/chat/1%202" << is("https://claude.ai/chat/1%202");
    QTest::newRow("grok") << "grok"
                          << "https://grok.com/c/" << is("https://grok.com/c/");
    // %63 is the percent escape for c, so the path prefix passes once decoded, while the result
    // keeps the encoding as given.
    QTest::newRow("encoded prefix") << "grok"
                                    << "https://grok.com/%63/x" << is("https://grok.com/%63/x");
    // Scheme and host are compared exactly. Plain http, an upper-case scheme or host, a subdomain,
    // an explicit port, a user and a password are all refused.
    QTest::newRow("http") << "chatgpt"
                          << "http://chatgpt.com/c/abc" << none;
    QTest::newRow("HTTPS") << "chatgpt"
                           << "HTTPS://chatgpt.com/c/abc" << none;
    QTest::newRow("host in capitals") << "chatgpt"
                                      << "https://ChatGPT.com/c/abc" << none;
    QTest::newRow("another service's host") << "claude"
                                            << "https://chatgpt.com/c/abc" << none;
    QTest::newRow("subdomain") << "chatgpt"
                               << "https://www.chatgpt.com/c/abc" << none;
    QTest::newRow("port") << "chatgpt"
                          << "https://chatgpt.com:443/c/abc" << none;
    QTest::newRow("user") << "chatgpt"
                          << "https://me@chatgpt.com/c/abc" << none;
    QTest::newRow("password") << "chatgpt"
                              << "https://me:pw@chatgpt.com/c/abc" << none;
    QTest::newRow("/c without slash") << "chatgpt"
                                      << "https://chatgpt.com/c" << none;
    QTest::newRow("/chat without slash") << "claude"
                                         << "https://claude.ai/chat" << none;
    QTest::newRow("other first segment") << "chatgpt"
                                         << "https://chatgpt.com/share/abc" << none;
    QTest::newRow("upper-case C") << "chatgpt"
                                  << "https://chatgpt.com/C/abc" << none;
    // An unencoded space, or a percent sign without two hex digits after it, refuses the URL.
    QTest::newRow("space") << "chatgpt"
                           << "https://chatgpt.com/c/a b" << none;
    QTest::newRow("stray percent") << "chatgpt"
                                   << "https://chatgpt.com/c/%zz" << none;
    // Hosts are tied to the source, so an unknown or empty source refuses even a URL that chatgpt
    // would accept.
    QTest::newRow("unknown source") << "bard"
                                    << "https://chatgpt.com/c/abc" << none;
    QTest::newRow("empty source") << ""
                                  << "https://chatgpt.com/c/abc" << none;

    // For claude-code a local folder is expected. Every kept form in these rows ends in a slash
    // and has its dot segments resolved.
    QTest::newRow("folder") << "claude-code"
                            << "file:///home/me/app" << is("file:///home/me/app/");
    QTest::newRow("trailing slash") << "claude-code"
                                    << "file:///home/me/app/" << is("file:///home/me/app/");
    QTest::newRow("dot segments") << "claude-code"
                                  << "file:///home/./me/x/../app" << is("file:///home/me/app/");
    // Only lower-case localhost is accepted, and it is dropped to an empty host; LOCALHOST or any
    // other host refuses the URL.
    QTest::newRow("localhost") << "claude-code"
                               << "file://localhost/home/me/app" << is("file:///home/me/app/");
    QTest::newRow("LOCALHOST") << "claude-code"
                               << "file://LOCALHOST/home/me/app" << none;
    QTest::newRow("remote host") << "claude-code"
                                 << "file://server/home/me/app" << none;
    // Escapes come out in one form: %27 is decoded to an apostrophe, while the space, the double
    // quote and the UTF-8 bytes of ä stay encoded.
    QTest::newRow("encoded") << "claude-code"
                             << "file:///home/me/it%27s%20a%20%22dir%22/%C3%A4"
                             << is("file:///home/me/it's%20a%20%22dir%22/%C3%A4/");
    QTest::newRow("no authority") << "claude-code"
                                  << "file:/home/me/app" << is("file:///home/me/app/");
    // A path that is the root, or resolves to it, names no folder and is refused.
    QTest::newRow("root") << "claude-code"
                          << "file:///" << none;
    QTest::newRow("climbing to the root") << "claude-code"
                                          << "file:///a/.." << none;
    QTest::newRow("relative") << "claude-code"
                              << "file:rel/x" << none;
    QTest::newRow("https for code") << "claude-code"
                                    << "https://chatgpt.com/c/abc" << none;
    // %ff is not valid UTF-8 and %00 is NUL, and either one refuses the path once decoded.
    QTest::newRow("not UTF-8") << "claude-code"
                               << "file:///a/%ff" << none;
    QTest::newRow("NUL") << "claude-code"
                         << "file:///a/%00b" << none;
}

void TestFetchRules::validatedURL()
{
    QFETCH(QString, source);
    QFETCH(QString, raw);
    QFETCH(std::optional<QString>, expected);
    // The raw text is passed first and the source second.
    const auto url = FetchRules::validatedURL(raw, source);
    QCOMPARE(url, expected);
    // What comes out is a fixed point: it validates to itself.
    if (url)
        QCOMPARE(FetchRules::validatedURL(*url, source), url);
}

void TestFetchRules::contentId_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("id");
    // The expected digest for chatgpt, this URL, the text hello and the role user. It is only
    // compared here and never derived.
    const QString hello = QStringLiteral("236112c26937f62afac292c807889e10fa0b109c8759044295c67306c7f131aa");
    QTest::newRow("known") << "chatgpt"
                           << "https://chatgpt.com/c/abc"
                           << "hello"
                           << "user" << hello;
    // Surrounding white space, including U+2028, tab and newline, is trimmed before hashing, so
    // this row gets the same id as plain hello.
    QTest::newRow("surrounding white space") << "chatgpt"
                                             << "https://chatgpt.com/c/abc"
                                             << " \u2028hello\t\n"
                                             << "user" << hello;
    // Changing only the role changes the digest, so the role is part of the hashed input.
    QTest::newRow("role comes before the text") << "chatgpt"
                                                << "https://chatgpt.com/c/abc"
                                                << "hello"
                                                << "report"
                                                << "177a91e8b67bd85a2e6a4fe68d45ff12b9df8d06d0695f99c91e5986b959ba96";
}

void TestFetchRules::contentId()
{
    QFETCH(QString, source);
    QFETCH(QString, url);
    QFETCH(QString, text);
    QFETCH(QString, role);
    QFETCH(QString, id);
    const QString computed = FetchRules::id(source, url, text, role);
    QCOMPARE(computed, id);
    // Each id must be exactly 64 lower-case hex digits.
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$")).match(computed).hasMatch());
    // Called without a role, id gives the same digest as the user row, so user acts as the default
    // role.
    QCOMPARE(
        FetchRules::id(QStringLiteral("chatgpt"), QStringLiteral("https://chatgpt.com/c/abc"), QStringLiteral("hello")),
        QStringLiteral("236112c26937f62afac292c807889e10fa0b109c8759044295c67306c7f131aa"));
}

QTEST_APPLESS_MAIN(TestFetchRules)
#include "test_fetchrules.moc"

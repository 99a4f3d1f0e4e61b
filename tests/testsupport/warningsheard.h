#pragma once

// Every test executable is compiled with this header included first (see
// kesu_add_test), so QTEST_MAIN and its kin start the tests through the main()
// below: a Qt warning that no test declared (QTest::ignoreMessage, or
// ExpectedWarnings below) fails the test function that caused it, so a new
// warning cannot go unseen.
#include <QList>
#include <QRegularExpression>
#include <QThread>
#include <QtTest/qtest.h>

#include <algorithm>

namespace testsupport::detail {

inline QList<QRegularExpression> &expectedWarnings()
{
    static QList<QRegularExpression> patterns;
    return patterns;
}

inline QtMessageHandler &testlibHandler()
{
    static QtMessageHandler handler = nullptr;
    return handler;
}

inline QThread *&testThread()
{
    static QThread *thread = nullptr;
    return thread;
}

// The offscreen platform says so of every window it cannot dress; that is
// no fault of the code under test.
inline bool offscreenPlatformNoise(const QString &message)
{
    static const bool offscreen = qgetenv("QT_QPA_PLATFORM") == "offscreen";
    return offscreen &&
           (message.startsWith(QLatin1String("This plugin does not support ")) ||
            message == QLatin1String("QObject::connect: No such signal "
                                     "QPlatformNativeInterface::systemTrayWindowChanged(QScreen*)"));
}

// Sits in front of QtTest's own handler, which lets QTest::ignoreMessage win
// and fails the running test function on a warning it has been told of.
// QtTest keeps that list for the test thread alone; a warning from another
// thread is printed and counted as before.
inline void failOnWarning(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    const auto expected = [&message] {
        const QList<QRegularExpression> &patterns = expectedWarnings();
        return std::any_of(patterns.begin(), patterns.end(),
                           [&message](const QRegularExpression &p) { return p.match(message).hasMatch(); });
    };
    if (type == QtWarningMsg && QThread::currentThread() == testThread() && !offscreenPlatformNoise(message) &&
        !expected())
        QTest::failOnWarning(QRegularExpression(QStringLiteral("^%1$").arg(QRegularExpression::escape(message))));
    testlibHandler()(type, context, message);
}

// QtTest installs its own handler in qInit; a list of warnings to fail on
// given in initTestCase does not reach the test functions after it.
inline void failOnUnexpectedWarnings()
{
    testThread() = QThread::currentThread();
    testlibHandler() = qInstallMessageHandler(failOnWarning);
}

} // namespace testsupport::detail

namespace testsupport {

// Declares warnings that may come, any number of times, while it lives: for a
// fixture that makes every save fail, where how many saves a step tries is
// not the test's business. Where the count is known, QTest::ignoreMessage.
class ExpectedWarnings
{
public:
    explicit ExpectedWarnings(const QRegularExpression &pattern)
    {
        detail::expectedWarnings().append(pattern);
    }
    ~ExpectedWarnings() { detail::expectedWarnings().removeLast(); }
    ExpectedWarnings(const ExpectedWarnings &) = delete;
    ExpectedWarnings &operator=(const ExpectedWarnings &) = delete;
};

} // namespace testsupport

#undef QTEST_MAIN_WRAPPER
#define QTEST_MAIN_WRAPPER(TestObject, ...)                                                                           \
    int main(int argc, char *argv[])                                                                                   \
    {                                                                                                                  \
        QT_PREPEND_NAMESPACE(QTest::Internal::callInitMain)<TestObject>();                                             \
        __VA_ARGS__                                                                                                    \
        TestObject tc;                                                                                                 \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        QTest::qInit(&tc, argc, argv);                                                                                 \
        testsupport::detail::failOnUnexpectedWarnings();                                                              \
        const int failed = QTest::qRun();                                                                              \
        QTest::qCleanup();                                                                                             \
        return failed;                                                                                                 \
    }

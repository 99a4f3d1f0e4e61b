#include "platform/dynamiclibrary.h"

#include <QtTest>

using namespace kesu;

// A library that is missing, or lacks a function, is not complete, and its
// error names the library so a user can tell which one to install.
class TestDynamicLibrary : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void reportsWhatIsMissing_data()
    {
        QTest::addColumn<QByteArray>("soname");
        QTest::addColumn<QByteArray>("function");
        QTest::addColumn<QString>("error");

        QTest::newRow("opens and binds") << QByteArray(KESU_HEIF_SONAME) << QByteArray("heif_init") << QString();
        QTest::newRow("no such library")
            << QByteArray("libkesu-absent.so.7") << QByteArray("heif_init")
            << QStringLiteral("libkesu-absent.so.7 could not be opened: libkesu-absent.so.7: cannot open shared "
                              "object file: No such file or directory");
        QTest::newRow("no such function")
            << QByteArray(KESU_HEIF_SONAME) << QByteArray("heif_no_such_function")
            << QStringLiteral(KESU_HEIF_SONAME " has no function heif_no_such_function");
    }

    void reportsWhatIsMissing()
    {
        QFETCH(QByteArray, soname);
        QFETCH(QByteArray, function);
        QFETCH(QString, error);

        DynamicLibrary library(soname.constData());
        void (*bound)() = nullptr;
        library.bind(bound, function.constData());
        QCOMPARE(library.error(), error);
        QCOMPARE(library.complete(), error.isEmpty());
        QCOMPARE(bound != nullptr, error.isEmpty());
    }

    // A later bind that succeeds does not hide the first failure.
    void keepsTheFirstFailure()
    {
        DynamicLibrary library(KESU_HEIF_SONAME);
        void (*missing)() = nullptr;
        void (*present)() = nullptr;
        library.bind(missing, "heif_no_such_function");
        library.bind(present, "heif_init");
        QVERIFY(present);
        QVERIFY(!library.complete());
        QCOMPARE(library.error(), QStringLiteral(KESU_HEIF_SONAME " has no function heif_no_such_function"));
    }
};

QTEST_GUILESS_MAIN(TestDynamicLibrary)
#include "test_dynamiclibrary.moc"

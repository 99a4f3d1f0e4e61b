#include "journal/journalcoding.h"
#include "testsupport/tempfolder.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace kesu;

// The launch's read of the journal in a process of its own under a limit:
// no thread to be had, or a file larger than the memory the process may
// take. Each ends in the store's own answer, never in an abort.
class TestJournalLimits : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void journalOpensUnderTheProcessLimits_data();
    void journalOpensUnderTheProcessLimits();

private:
    // Large enough to be read in parts and decoded in pieces.
    QByteArray m_large;
    qsizetype m_largeEntries = 0;
};

void TestJournalLimits::initTestCase()
{
    Journal j;
    for (int i = 0; i < 30000; ++i) {
        Entry e;
        e.id = QUuid::createUuid();
        e.text = QStringLiteral("Entry %1, long enough to fill the file. ").arg(i).repeated(8);
        e.date = i;
        j.entries.append(e);
    }
    QString description;
    m_large = *encodeJournal(j, &description);
    m_largeEntries = j.entries.size();
    QVERIFY(m_large.size() > 12 << 20);
}

void TestJournalLimits::journalOpensUnderTheProcessLimits_data()
{
    QTest::addColumn<QString>("limit");
    QTest::addColumn<bool>("readAhead");
    QTest::newRow("no thread, read ahead") << "threads" << true;
    QTest::newRow("no thread, read by the store") << "threads" << false;
    QTest::newRow("larger than memory, read ahead") << "memory" << true;
    QTest::newRow("larger than memory, read by the store") << "memory" << false;
}

void TestJournalLimits::journalOpensUnderTheProcessLimits()
{
    QFETCH(QString, limit);
    QFETCH(bool, readAhead);
    const bool tooLarge = limit == QLatin1String("memory");
    QTemporaryDir tmp;
    // The thread limit binds no privileged user, so the loader may run as
    // an unprivileged one, which must reach the folder.
    QVERIFY(QFile::setPermissions(tmp.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                                  QFileDevice::WriteOther | QFileDevice::ExeOther));
    const QString journal = tmp.path() + QStringLiteral("/entries.json");
    if (tooLarge) {
        // Sparse: it takes no room on the disk.
        QFile file(journal);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(qint64(200) << 30));
    } else {
        QVERIFY(testsupport::writeAll(journal, m_large));
    }

    QProcess loader;
    QStringList args{tmp.path(), limit};
    if (!readAhead)
        args << QStringLiteral("--no-read-ahead");
    loader.start(QStringLiteral(KESU_JOURNALLOAD), args);
    QVERIFY(loader.waitForFinished(120000));
    const QByteArray errors = loader.readAllStandardError();
    QCOMPARE(loader.exitStatus(), QProcess::NormalExit);
    QVERIFY2(loader.exitCode() == 0, errors.constData());
    const QList<QByteArray> answer = loader.readAllStandardOutput().split('\n');
    QCOMPARE(answer.size(), 4);
    if (tooLarge) {
        QCOMPARE(answer.at(0), "read-only");
        QCOMPARE(answer.at(1), "0");
        QCOMPARE(QString::fromUtf8(answer.at(2)),
                 QStringLiteral("Could not load your journal. The original file is preserved. The file "
                                "“entries.json” couldn’t be read because there isn’t enough memory for its "
                                "214.7 GB."));
        QCOMPARE(QFileInfo(journal).size(), qint64(200) << 30);
    } else {
        QCOMPARE(answer.at(0), "writable");
        QCOMPARE(answer.at(1).toLongLong(), qlonglong(m_largeEntries));
        QCOMPARE(answer.at(2), "");
        QVERIFY(testsupport::readAll(journal) == m_large);
    }
}

QTEST_GUILESS_MAIN(TestJournalLimits)
#include "test_journallimits.moc"

/*
 * Exercises Settings, a key-value store of numbers, flags, texts and text lists kept in a JSON
 * file, or only in memory when built without a path. The tests cover round trips through the file,
 * and readers that answer only for their own type or fall back to a default. They check that
 * changed fires only on real changes, and that Write::soon changes wait until an immediate write,
 * flush() or destruction carries them to disk. Staged writes either land or go back to pending.
 * Loading refuses to overwrite an unreadable file, removes leftover temporaries and drops
 * oversized texts.
 */
#include "platform/settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace kesu;

class TestSettings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void typesSurviveARestart();
    void readersAnswerOnlyForTheirType();
    void oneSignalPerRealChange();
    void memoryStoreWritesNoFile();
    void soonChangesReachTheFileTogether();
    void stagedSettingsLandOrWaitForTheNextWrite_data();
    void stagedSettingsLandOrWaitForTheNextWrite();
    void unreadableFileIsNeverOverwritten_data();
    void unreadableFileIsNeverOverwritten();
    void leftoverTemporaryGoesAtLoad();
    void oversizedTextsAreIgnored();
};

void TestSettings::typesSurviveARestart()
{
    QTemporaryDir tmp;
    // The Kesu folder does not exist yet, so the first write has to create it above the file.
    const QString path = tmp.path() + QStringLiteral("/Kesu/settings.json");
    {
        Settings s(path);
        s.setNumber(QStringLiteral("captureX"), 120.5);
        s.setNumber(QStringLiteral("captureWidth"), 570);
        s.setFlag(QStringLiteral("showFox"), false);
        s.setText(QStringLiteral("shortcutKey"), QStringLiteral("D"));
        s.setTexts(QStringLiteral("fetchSources"), {QStringLiteral("claude"), QStringLiteral("grok")});
        // An empty writeError() here shows that the writes above reached the file.
        QVERIFY(s.writeError().isEmpty());
    }
    // A second store on the same path stands for the next start and sees only what the first one
    // wrote.
    const Settings s(path);
    QCOMPARE(s.number(QStringLiteral("captureX")), std::optional(120.5));
    // 570 was set as a whole number and reads back as the double 570.0.
    QCOMPARE(s.number(QStringLiteral("captureWidth")), std::optional(570.0));
    QCOMPARE(s.flag(QStringLiteral("showFox")), std::optional(false));
    QCOMPARE(s.text(QStringLiteral("shortcutKey")), std::optional(QStringLiteral("D")));
    QCOMPARE(*s.texts(QStringLiteral("fetchSources")), (QStringList{"claude", "grok"}));
}

void TestSettings::readersAnswerOnlyForTheirType()
{
    Settings s;
    s.setText(QStringLiteral("captureX"), QStringLiteral("12"));
    s.setNumber(QStringLiteral("flagAsNumber"), 1);
    // The number reader does not convert text: "12" stored as text gives no number.
    QVERIFY(!s.number(QStringLiteral("captureX")));
    // Nor is the number 1 taken for a flag; with a fallback, flag() returns the fallback, here
    // true.
    QVERIFY(!s.flag(QStringLiteral("flagAsNumber")));
    QCOMPARE(s.flag(QStringLiteral("flagAsNumber"), true), true);
    QVERIFY(!s.text(QStringLiteral("absent")));
    QCOMPARE(s.text(QStringLiteral("absent"), QStringLiteral("F")), QStringLiteral("F"));
}

void TestSettings::oneSignalPerRealChange()
{
    Settings s;
    QSignalSpy spy(&s, &Settings::changed);
    s.setText(QStringLiteral("shortcutKey"), QStringLiteral("Q"));
    s.setText(QStringLiteral("shortcutKey"), QStringLiteral("Q"));
    // NaN is never stored, as the contains() check below confirms, and it emits nothing.
    s.setNumber(QStringLiteral("captureY"), std::nan(""));
    s.remove(QStringLiteral("absent"));
    s.remove(QStringLiteral("shortcutKey"));
    // Five calls, two real changes: the first setText and removing shortcutKey. The repeated text,
    // the NaN and removing an absent key emit nothing, so the count is 2 and the first signal
    // names shortcutKey.
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("shortcutKey"));
    QVERIFY(!s.contains(QStringLiteral("captureY")));
}

namespace {

// The value the file on disk holds for key, undefined when none.
QJsonValue onDisk(const QString &path, const QString &key)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QJsonValue(QJsonValue::Undefined);
    // Text that is not a JSON object gives an empty object, and so Undefined as well, which
    // QTRY_COMPARE keeps polling past.
    return QJsonDocument::fromJson(file.readAll()).object().value(key);
}

} // namespace

void TestSettings::soonChangesReachTheFileTogether()
{
    QTemporaryDir tmp;
    const QString path = tmp.path() + QStringLiteral("/settings.json");
    const QString draft = QStringLiteral("captureDraft");
    // Held by unique_ptr so reset() can destroy the store partway through and the test can check
    // what the destruction writes.
    auto s = std::make_unique<Settings>(path);
    QSignalSpy spy(s.get(), &Settings::changed);

    // Typed key by key: readers and listeners know at once, the file later, in one write.
    for (const QString &typed : {QStringLiteral("p"), QStringLiteral("pl"), QStringLiteral("pla")})
        s->setText(draft, typed, Settings::Write::soon);
    QCOMPARE(s->text(draft, QString()), QStringLiteral("pla"));
    QCOMPARE(spy.count(), 3);
    // Three soon writes: the reader and the spy see all three at once, yet the file does not exist
    // yet and pending() is true.
    QVERIFY(s->pending());
    QVERIFY(!QFileInfo::exists(path));
    // QTRY_COMPARE polls while running the event loop, which gives the deferred write its chance
    // to run; afterwards nothing is pending.
    QTRY_COMPARE(onDisk(path, draft), QJsonValue(QStringLiteral("pla")));
    QVERIFY(!s->pending());

    // An immediate change takes what waits along with it.
    s->setNumber(QStringLiteral("captureX"), 40, Settings::Write::soon);
    // This immediate write also takes the waiting captureX, so 40 is on disk at once.
    s->setText(QStringLiteral("shortcutKey"), QStringLiteral("D"));
    QCOMPARE(onDisk(path, QStringLiteral("captureX")), QJsonValue(40));
    QVERIFY(!s->pending());

    // As does flush(), and the store going away (the application quitting).
    s->setText(draft, QStringLiteral("plant"), Settings::Write::soon);
    s->flush();
    QCOMPARE(onDisk(path, draft), QJsonValue(QStringLiteral("plant")));
    s->setText(draft, QStringLiteral("plant roses"), Settings::Write::soon);
    // A soon change after flush() stays off disk; here it reaches the file only when reset()
    // destroys the store.
    QCOMPARE(onDisk(path, draft), QJsonValue(QStringLiteral("plant")));
    s.reset();
    QCOMPARE(onDisk(path, draft), QJsonValue(QStringLiteral("plant roses")));
}

void TestSettings::stagedSettingsLandOrWaitForTheNextWrite_data()
{
    QTest::addColumn<bool>("landed");
    QTest::newRow("landed") << true;
    QTest::newRow("dropped") << false;
}

// A staged write takes every change so far; the file changes only when it
// lands, and a staged write dropped leaves the change to the next write.
void TestSettings::stagedSettingsLandOrWaitForTheNextWrite()
{
    QFETCH(bool, landed);
    QTemporaryDir tmp;
    const QString path = tmp.path() + QStringLiteral("/settings.json");
    const QString draft = QStringLiteral("captureDraft");
    Settings s(path);
    s.setText(draft, QStringLiteral("plant"));
    s.setText(draft, QStringLiteral("plant roses"), Settings::Write::soon);
    s.setNumber(QStringLiteral("captureX"), 40, Settings::Write::soon);
    {
        // stage() takes every pending change, so pending() turns false, while the file still holds
        // the last immediate value, "plant".
        Settings::Staged staged = s.stage();
        QVERIFY(!s.pending());
        QCOMPARE(onDisk(path, draft), QJsonValue(QStringLiteral("plant")));
        // The outcome checked below follows what the moved-to object does at scope end, with
        // land() called or not.
        Settings::Staged moved = std::move(staged);
        if (landed)
            moved.land();
    }
    // Without land(), the staged changes go back to pending: the file keeps "plant" and pending()
    // is true again, with no write error.
    QCOMPARE(onDisk(path, draft), QJsonValue(landed ? QStringLiteral("plant roses") : QStringLiteral("plant")));
    QCOMPARE(s.pending(), !landed);
    QVERIFY(s.writeError().isEmpty());
    // In both rows, flush() then brings both changes to disk.
    s.flush();
    QCOMPARE(onDisk(path, draft), QJsonValue(QStringLiteral("plant roses")));
    QCOMPARE(onDisk(path, QStringLiteral("captureX")), QJsonValue(40));
    // Only settings.json is left in the folder, hidden files included, so no temporary from either
    // staged path remains.
    QCOMPARE(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("settings.json")});
}

void TestSettings::memoryStoreWritesNoFile()
{
    QTemporaryDir tmp;
    // The working folder is the empty temporary one, so a file written by the path-less store
    // would show up there.
    QDir::setCurrent(tmp.path());
    Settings s;
    s.setFlag(QStringLiteral("x"), true);
    QVERIFY(QDir(tmp.path()).isEmpty());
}

void TestSettings::unreadableFileIsNeverOverwritten_data()
{
    QTest::addColumn<QByteArray>("content"); // empty: a folder stands there
    QTest::newRow("trailing comma") << QByteArray(R"({"shortcutKey": "D", "showFox": false,})");
    QTest::newRow("a list") << QByteArray("[1, 2]");
    QTest::newRow("a folder") << QByteArray();
}

void TestSettings::unreadableFileIsNeverOverwritten()
{
    QFETCH(QByteArray, content);
    QTemporaryDir tmp;
    const QString path = tmp.path() + QStringLiteral("/settings.json");
    if (content.isEmpty()) {
        QVERIFY(QDir().mkpath(path));
    } else {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    Settings s(path);
    // A file that cannot be read is reported through writeError() right at load.
    QVERIFY(!s.writeError().isEmpty());
    s.setFlag(QStringLiteral("showFox"), true);
    // The new value lives in memory for this run, while the file or folder on disk stays exactly
    // as it was.
    QCOMPARE(s.flag(QStringLiteral("showFox")), std::optional(true)); // kept for this run
    if (!content.isEmpty()) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), content);
    } else {
        QVERIFY(QFileInfo(path).isDir());
    }
}

void TestSettings::leftoverTemporaryGoesAtLoad()
{
    QTemporaryDir tmp;
    // The leftover is a hidden copy of the settings file name with a suffix and is removed at
    // load; the .orig file has another form and must survive.
    const QString leftover = tmp.path() + QStringLiteral("/.settings.json.kesu-Qx81aZ");
    const QString unrelated = tmp.path() + QStringLiteral("/settings.json.orig");
    for (const QString &path : {leftover, unrelated}) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("{}");
    }
    const Settings s(tmp.path() + QStringLiteral("/settings.json"));
    QVERIFY(!QFile::exists(leftover));
    QVERIFY(QFile::exists(unrelated));
}

// A text beyond the bound (a damaged file, a draft of a lifetime) is
// ignored at load; the rest of the file is read as it is.
void TestSettings::oversizedTextsAreIgnored()
{
    QTemporaryDir tmp;
    const QString path = tmp.path() + QStringLiteral("/settings.json");
    // Exactly maxTextLength characters are allowed; one more is over the bound.
    const QString longest(Settings::maxTextLength, u'a');
    const QString over(Settings::maxTextLength + 1, u'b');
    const QJsonObject stored{{"captureDraft", over},
                             {"shortcutKey", longest},
                             {"fetchSources", QJsonArray{"claude", over}},
                             {"showFox", false}};
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(stored).toJson());
    }
    const Settings s(path);
    QVERIFY(!s.contains(QStringLiteral("captureDraft")));
    // A list with one oversized entry is dropped as a whole, not kept with only its valid entries.
    QVERIFY(!s.contains(QStringLiteral("fetchSources")));
    QCOMPARE(s.text(QStringLiteral("shortcutKey")), std::optional(longest));
    QCOMPARE(s.flag(QStringLiteral("showFox")), std::optional(false));
    // Skipping oversized texts does not count as a read failure, so writeError() stays empty.
    QVERIFY(s.writeError().isEmpty());
}

QTEST_GUILESS_MAIN(TestSettings)
#include "test_settings.moc"

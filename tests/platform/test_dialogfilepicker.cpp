/*
 * Checks that DialogFilePicker shows a QFileDialog set up as each call asks, and that it answers
 * the path the user settles on, or nothing when the dialog is rejected. Before each picker call, a
 * callback is handed to whenShown. The callback receives the dialog that call shows, checks how it
 * is configured, then drives it by selecting, typing, accepting or rejecting. init points HOME at
 * a fresh temporary folder for every test function so the dialogs start there, and cleanup puts
 * the previous HOME back.
 */
#include "platform/qt/dialogfilepicker.h"
#include "testsupport/filedialogs.h"
#include "testsupport/tempfolder.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace kesu;
using testsupport::nameField;
using testsupport::typeAndReturn;
using testsupport::whenShown;

class TestDialogFilePicker : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void answersTheChosenPathOrNone();
    void saveAnswersTheTypedName_data();
    void saveAnswersTheTypedName();

private:
    // Held by pointer so each init can make a new folder; replacing the old QTemporaryDir removes
    // the folder it made.
    std::unique_ptr<QTemporaryDir> m_home;
    // HOME as it was before init, restored by cleanup.
    QByteArray m_oldHome;
};

void TestDialogFilePicker::init()
{
    // The panels open in the home folder; this one is the test's.
    m_oldHome = qgetenv("HOME");
    m_home = std::make_unique<QTemporaryDir>();
    // The folder lives as long as m_home, so it outlasts every dialog shown in the test function.
    qputenv("HOME", m_home->path().toUtf8());
}

void TestDialogFilePicker::cleanup()
{
    // m_home is left alone here; its folder goes when the next init replaces it or the test object
    // is destroyed.
    qputenv("HOME", m_oldHome);
}

void TestDialogFilePicker::answersTheChosenPathOrNone()
{
    const QString home = m_home->path();
    const QString picture = home + QStringLiteral("/picture.png");
    QVERIFY(testsupport::writeAll(picture, "png"));
    QVERIFY(QDir().mkpath(home + QStringLiteral("/backups")));
    DialogFilePicker picker;

    // An openFile call with a filter must show a single-existing-file dialog with exactly that
    // filter, opened in the test's home.
    whenShown([&](QFileDialog *dialog) {
        QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFile);
        QCOMPARE(dialog->nameFilters(), QStringList{QStringLiteral("Images (*.png)")});
        QCOMPARE(dialog->directory().absolutePath(), home);
        dialog->selectFile(picture);
        static_cast<QDialog *>(dialog)->accept(); // QFileDialog::accept checks the choice
    });
    QCOMPARE(picker.openFile({QStringLiteral("Images (*.png)")}), picture);

    // Rejecting answers no path, so the result tests false.
    whenShown([](QFileDialog *dialog) { dialog->reject(); });
    QVERIFY(!picker.openFile());

    whenShown([&](QFileDialog *dialog) {
        QCOMPARE(dialog->fileMode(), QFileDialog::Directory);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Choose a backup"));
        QCOMPARE(dialog->directory().absolutePath(), home);
        // Standing in a folder with nothing typed chooses that folder.
        dialog->setDirectory(home + QStringLiteral("/backups"));
        static_cast<QDialog *>(dialog)->accept(); // QFileDialog::accept checks the choice
    });
    // The answer is the folder the dialog stood in, not its parent home.
    QCOMPARE(picker.openFolder(QStringLiteral("Choose a backup")), home + QStringLiteral("/backups"));

    whenShown([](QFileDialog *dialog) { dialog->reject(); });
    // A rejected save dialog answers nothing, just as the open dialogs do.
    QVERIFY(!picker.saveLocation(QStringLiteral("Kesu-backup")));
}

void TestDialogFilePicker::saveAnswersTheTypedName_data()
{
    // existing is what stands at home/Kesu-backup before the dialog opens ("", "folder" or
    // "file"), typed lists the names entered, one Return each, and answer is the expected path
    // relative to home.
    QTest::addColumn<QString>("existing");
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<QString>("answer");
    // Enter on the proposed name, as the user does.
    QTest::newRow("new name") << "" << QStringList{} << "Kesu-backup";
    QTest::newRow("name of an existing folder") << "folder" << QStringList{} << "Kesu-backup";
    QTest::newRow("name of an existing file") << "file" << QStringList{} << "Kesu-backup";
    // With HOME set to the test folder, "~/Kesu-backup" names the existing proposed folder, and it
    // is still answered rather than walked into.
    QTest::newRow("typed path of an existing folder")
        << "folder" << QStringList{QStringLiteral("~/Kesu-backup")} << "Kesu-backup";
    // A trailing slash walks into the folder; the next name is made there.
    QTest::newRow("slash walks into the folder")
        << "folder" << QStringList{QStringLiteral("Kesu-backup/"), QStringLiteral("second")} << "Kesu-backup/second";
}

void TestDialogFilePicker::saveAnswersTheTypedName()
{
    QFETCH(QString, existing);
    QFETCH(QStringList, typed);
    QFETCH(QString, answer);
    const QString home = m_home->path();
    const QString proposed = home + QStringLiteral("/Kesu-backup");
    // The folder is made by writing a file inside it, so it is not empty.
    if (existing == QLatin1String("folder"))
        QVERIFY(testsupport::writeAll(proposed + QStringLiteral("/entries.json"), "old"));
    else if (existing == QLatin1String("file"))
        QVERIFY(testsupport::writeAll(proposed, "old"));
    DialogFilePicker picker;

    int returns = 0;
    bool leftOpen = false;
    QStringList labels;
    whenShown([&](QFileDialog *dialog) {
        QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Export backup"));
        QCOMPARE(dialog->directory().absolutePath(), home);
        // The proposed name is already in the name field when the dialog shows.
        QCOMPARE(nameField(dialog)->text(), QStringLiteral("Kesu-backup"));
        const auto *save = dialog->findChild<QPushButton *>(QStringLiteral("saveButton"));
        // Being the default button is what lets a Return in the name field trigger Save.
        QVERIFY(save && save->isDefault());
        // No typed names means one Return on the proposed name.
        const QStringList names = typed.isEmpty() ? QStringList{QStringLiteral("Kesu-backup")} : typed;
        for (const QString &name : names) {
            // Stops once a Return has answered and closed the dialog, so no name is typed into a
            // closed dialog; in the slash row the first Return leaves it open.
            if (!dialog->isVisible())
                break;
            typeAndReturn(dialog, name);
            labels.append(save->text());
            ++returns;
        }
        // Closes a dialog that is still open, so saveLocation can return, and reports whether it
        // had to.
        leftOpen = testsupport::cancelIfOpen(dialog);
    });
    const auto chosen = picker.saveLocation(QStringLiteral("Kesu-backup"), QStringLiteral("Export backup"));
    QVERIFY2(!leftOpen, "the last Return did not answer");
    // In the slash row this is home + "/" + "Kesu-backup/second".
    QCOMPARE(chosen, home + QLatin1Char('/') + answer);
    // One Return per name: a folder's name is answered, never walked into.
    QCOMPARE(returns, typed.isEmpty() ? 1 : typed.size());
    // After every Return the button still reads Save.
    for (const QString &label : labels)
        QCOMPARE(label, QStringLiteral("Save"));
}

QTEST_MAIN(TestDialogFilePicker)
#include "test_dialogfilepicker.moc"

#include "platform/dialogfilepicker.h"
#include "testsupport/tempfolder.h"

#include <QApplication>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace kesu;

namespace {

// Acts on the modal file dialog once it is up, from inside its own loop.
void whenShown(std::function<void(QFileDialog *)> act)
{
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            act(dialog);
        }
    });
    timer->start();
}

} // namespace

class TestDialogFilePicker : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void answersTheChosenPathOrNone();
};

void TestDialogFilePicker::answersTheChosenPathOrNone()
{
    QTemporaryDir tmp;
    const QString picture = tmp.path() + QStringLiteral("/picture.png");
    QVERIFY(testsupport::writeAll(picture, "png"));
    QVERIFY(QDir().mkpath(tmp.path() + QStringLiteral("/backups")));
    DialogFilePicker picker;

    whenShown([&](QFileDialog *dialog) {
        QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFile);
        QCOMPARE(dialog->nameFilters(), QStringList{QStringLiteral("Images (*.png)")});
        dialog->setDirectory(tmp.path());
        dialog->selectFile(picture);
        static_cast<QDialog *>(dialog)->accept(); // QFileDialog::accept checks the choice
    });
    QCOMPARE(picker.openFile({QStringLiteral("Images (*.png)")}), picture);

    whenShown([](QFileDialog *dialog) { dialog->reject(); });
    QVERIFY(!picker.openFile());

    whenShown([&](QFileDialog *dialog) {
        QCOMPARE(dialog->fileMode(), QFileDialog::Directory);
        // Standing in a folder with nothing typed chooses that folder.
        dialog->setDirectory(tmp.path() + QStringLiteral("/backups"));
        static_cast<QDialog *>(dialog)->accept(); // QFileDialog::accept checks the choice
    });
    QCOMPARE(picker.openFolder(QStringLiteral("Choose a backup")), tmp.path() + QStringLiteral("/backups"));

    QString proposed;
    whenShown([&](QFileDialog *dialog) {
        QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
        dialog->setDirectory(tmp.path());
        proposed = dialog->selectedFiles().value(0);
        dialog->selectFile(QStringLiteral("Kesu-backup"));
        static_cast<QDialog *>(dialog)->accept(); // QFileDialog::accept checks the choice
    });
    QCOMPARE(picker.saveLocation(QStringLiteral("Kesu-backup")), tmp.path() + QStringLiteral("/Kesu-backup"));
    QVERIFY2(proposed.endsWith(QStringLiteral("Kesu-backup")), qPrintable(proposed));
}

QTEST_MAIN(TestDialogFilePicker)
#include "test_dialogfilepicker.moc"

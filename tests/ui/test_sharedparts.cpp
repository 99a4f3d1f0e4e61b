// The parts several features share: the project picker, the mascot mark and
// the sheets' closing row.
#include "journal/store.h"
#include "journal/uuidtext.h"
#include "ui/dogmark.h"
#include "ui/projectpicker.h"
#include "ui/sheetparts.h"

#include <QDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

using namespace kesu;

class TestSharedParts : public QObject
{
    Q_OBJECT

private:
    static QStringList options(const ProjectPicker &picker)
    {
        QStringList texts;
        for (int i = 0; i < picker.count(); ++i)
            texts << picker.itemText(i);
        return texts;
    }

private Q_SLOTS:
    void pickerOffersUnsortedThenProjectsAndShowsTheSelection()
    {
        QTemporaryDir dir;
        Store store(dir.path());
        ProjectPicker empty(store);
        QCOMPARE(options(empty), QStringList{QStringLiteral("Unsorted")});
        QCOMPARE(empty.currentText(), QStringLiteral("Unsorted"));

        const auto garden = store.addProject(QStringLiteral("Garden"), 0, QStringLiteral("leaf"));
        const auto rd = store.addProject(QStringLiteral("R&D <b>x</b>"), 1, QStringLiteral("leaf"));
        QVERIFY(garden && rd);
        // A project added elsewhere shows at once, in stored order, literally.
        QCOMPARE(options(empty),
                 (QStringList{QStringLiteral("Unsorted"), QStringLiteral("Garden"), QStringLiteral("R&D <b>x</b>")}));
        QCOMPARE(empty.itemData(2).toString(), uuidText(*rd));

        ProjectPicker chosen(store, uuidText(*garden));
        QCOMPARE(chosen.currentText(), QStringLiteral("Garden"));
        QCOMPARE(chosen.accessibleName(), QStringLiteral("Project"));
        QVERIFY(chosen.maximumWidth() <= 190);
    }

    void onlyTheUsersChoiceWritesTheSelection()
    {
        QTemporaryDir dir;
        Store store(dir.path());
        const auto garden = store.addProject(QStringLiteral("Garden"), 0, QStringLiteral("leaf"));
        ProjectPicker picker(store, uuidText(*garden));
        QSignalSpy written(&picker, &ProjectPicker::selectionChanged);

        // A rename changes the option's text, never the selection.
        QVERIFY(
            store.updateProject(*store.project(garden), QStringLiteral("Allotment"), 0, QStringLiteral("leaf"), {}));
        QCOMPARE(picker.currentText(), QStringLiteral("Allotment"));
        QCOMPARE(picker.selection(), uuidText(*garden));
        QCOMPARE(written.count(), 0);

        Q_EMIT picker.activated(0);
        QCOMPARE(picker.selection(), QString());
        QCOMPARE(written.count(), 1);
        QCOMPARE(written.at(0).at(0).toString(), QString());
    }

    void aSelectionNoOptionCarriesShowsNoneAndIsKept_data()
    {
        QTest::addColumn<QString>("selection");
        QTest::newRow("all") << QStringLiteral("all");
        QTest::newRow("unknown project") << uuidText(QUuid::createUuid());
        QTest::newRow("lower-case id") << QStringLiteral("lower");
    }

    void aSelectionNoOptionCarriesShowsNoneAndIsKept()
    {
        QFETCH(QString, selection);
        QTemporaryDir dir;
        Store store(dir.path());
        const auto garden = store.addProject(QStringLiteral("Garden"), 0, QStringLiteral("leaf"));
        if (selection == QStringLiteral("lower"))
            selection = uuidText(*garden).toLower();
        ProjectPicker picker(store, selection);
        QSignalSpy written(&picker, &ProjectPicker::selectionChanged);
        QCOMPARE(picker.currentIndex(), -1);
        store.addProject(QStringLiteral("Another"), 1, QStringLiteral("leaf"));
        QCOMPARE(picker.currentIndex(), -1);
        QCOMPARE(picker.selection(), selection);
        QCOMPARE(written.count(), 0);
    }

    void dogMarkIsTheEmojiAtItsSize()
    {
        DogMark standard;
        QCOMPARE(standard.size(), 54.0);
        QCOMPARE(standard.font().pixelSize(), 54);
        QCOMPARE(standard.text(), QString::fromUcs4(U"\U0001F436"));
        QCOMPARE(standard.accessibleName(), QStringLiteral("Your trusted idea companion"));
        DogMark sidebar(30);
        QCOMPARE(sidebar.font().pixelSize(), 30);
    }

    void sheetButtonsRejectAndShowTheirTextsLiterally()
    {
        QDialog sheet;
        auto *column = new QVBoxLayout(&sheet);
        const SheetButtons buttons = addSheetButtons(sheet, column, QStringLiteral("Move tasks & remove list"));
        QCOMPARE(buttons.cancel->text(), QStringLiteral("Cancel"));
        QCOMPARE(buttons.cancel->accessibleName(), QStringLiteral("Cancel"));
        QCOMPARE(buttons.confirm->text(), QStringLiteral("Move tasks && remove list"));
        QCOMPARE(buttons.confirm->accessibleName(), QStringLiteral("Move tasks & remove list"));
        // One Return must not reach a button as well as the sheet's own key path.
        QVERIFY(!buttons.cancel->autoDefault() && !buttons.confirm->autoDefault());

        QSignalSpy rejected(&sheet, &QDialog::rejected);
        QSignalSpy accepted(&sheet, &QDialog::accepted);
        buttons.confirm->click();
        QCOMPARE(accepted.count() + rejected.count(), 0);
        buttons.cancel->click();
        QCOMPARE(rejected.count(), 1);
    }
};

QTEST_MAIN(TestSharedParts)
#include "test_sharedparts.moc"

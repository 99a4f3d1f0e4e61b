// The parts several features share: the project picker, the mascot mark and
// the sheets' closing row.
#include "journal/store.h"
#include "journal/uuidtext.h"
#include "ui/datefield.h"
#include "ui/dogmark.h"
#include "ui/look.h"
#include "ui/projectpicker.h"
#include "ui/sheetparts.h"

#include <QApplication>

#include <QDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

#include <cmath>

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
        // Each test gets its own temporary directory, so the store starts with no projects and its
        // files go away with dir.
        QTemporaryDir dir;
        Store store(dir.path());
        // With no projects, "Unsorted" is the only option and is current when no selection is
        // passed.
        ProjectPicker empty(store);
        QCOMPARE(options(empty), QStringList{QStringLiteral("Unsorted")});
        QCOMPARE(empty.currentText(), QStringLiteral("Unsorted"));

        const auto garden = store.addProject(QStringLiteral("Garden"), 0, QStringLiteral("leaf"));
        const auto rd = store.addProject(QStringLiteral("R&D <b>x</b>"), 1, QStringLiteral("leaf"));
        QVERIFY(garden && rd);
        // A project added elsewhere shows at once, in stored order, literally.
        QCOMPARE(options(empty),
                 (QStringList{QStringLiteral("Unsorted"), QStringLiteral("Garden"), QStringLiteral("R&D <b>x</b>")}));
        // Each option's data is the project's id as uuidText writes it. Index 2 is the second
        // project because "Unsorted" takes index 0 and Garden index 1.
        QCOMPARE(empty.itemData(2).toString(), uuidText(*rd));

        // A selection given as the text of an existing id picks the matching option when the
        // picker is built.
        ProjectPicker chosen(store, uuidText(*garden));
        QCOMPARE(chosen.currentText(), QStringLiteral("Garden"));
        QCOMPARE(chosen.accessibleName(), QStringLiteral("Project"));
        // The picker's width is capped, so a long project name cannot widen it past 190 pixels.
        QVERIFY(chosen.maximumWidth() <= 190);
    }

    void onlyTheUsersChoiceWritesTheSelection()
    {
        QTemporaryDir dir;
        Store store(dir.path());
        const auto garden = store.addProject(QStringLiteral("Garden"), 0, QStringLiteral("leaf"));
        ProjectPicker picker(store, uuidText(*garden));
        // The spy starts after construction, so the selection given to the constructor is not
        // counted as a write.
        QSignalSpy written(&picker, &ProjectPicker::selectionChanged);

        // A rename changes the option's text, never the selection.
        QVERIFY(
            store.updateProject(*store.project(garden), QStringLiteral("Allotment"), 0, QStringLiteral("leaf"), {}));
        QCOMPARE(picker.currentText(), QStringLiteral("Allotment"));
        QCOMPARE(picker.selection(), uuidText(*garden));
        QCOMPARE(written.count(), 0);

        // Emitting activated stands in for the user picking index 0, "Unsorted". That choice
        // writes an empty selection and emits it once, with the empty string.
        Q_EMIT picker.activated(0);
        QCOMPARE(picker.selection(), QString());
        QCOMPARE(written.count(), 1);
        QCOMPARE(written.at(0).at(0).toString(), QString());
    }

    // These are three selections that no option carries: "all", the id of no project, and a known
    // id in lower case. The last matches nothing because options carry the id exactly as uuidText
    // writes it.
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
        // The lower-case row's id exists only once Garden is added, so "lower" is a marker that is
        // replaced here by the real text.
        if (selection == QStringLiteral("lower"))
            selection = uuidText(*garden).toLower();
        ProjectPicker picker(store, selection);
        QSignalSpy written(&picker, &ProjectPicker::selectionChanged);
        // An index of -1 shows no option. Adding a project rebuilds the options but still finds no
        // match, and the given text is kept without a write.
        QCOMPARE(picker.currentIndex(), -1);
        store.addProject(QStringLiteral("Another"), 1, QStringLiteral("leaf"));
        QCOMPARE(picker.currentIndex(), -1);
        QCOMPARE(picker.selection(), selection);
        QCOMPARE(written.count(), 0);
    }

    // A focused list field or date field wears the 2-pixel ring of the other
    // controls along its edge; without the focus, none.
    void fieldsWearTheFocusRing_data()
    {
        QTest::addColumn<QString>("field");
        QTest::newRow("list field") << "list";
        QTest::newRow("date field") << "date";
    }

    void fieldsWearTheFocusRing()
    {
        QFETCH(QString, field);
        // The button sits before the control, so one Tab moves focus from it to the control and
        // one Backtab moves it back.
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(12, 12, 12, 12);
        auto *other = new QPushButton(QStringLiteral("Other"), &window);
        layout->addWidget(other);
        QWidget *control = nullptr;
        if (field == QLatin1String("list"))
            control = kindPicker(&window);
        else
            control = new DateField(&window);
        layout->addWidget(control);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        // The focus checks below wait on hasFocus, which needs this window to be the active one.
        QTRY_VERIFY(window.isActiveWindow());

        // Pixels on the ring's path, two pixels in from each edge's middle;
        // the ring is the shared focus colour as it shows on a white face.
        const auto samples = [&] {
            // The control grabs its own pixels, so the sample points are in its coordinates
            // whatever margins the layout adds.
            const QImage shot = control->grab().toImage();
            const int w = shot.width();
            const int h = shot.height();
            QList<QColor> colors;
            for (const QPoint at : {QPoint(1, h / 2), QPoint(w - 2, h / 2), QPoint(w / 2, 1), QPoint(w / 2, h - 2)})
                colors.append(shot.pixelColor(at));
            return colors;
        };
        const auto distance = [](const QColor &a, const QColor &b) {
            // This is plain Euclidean distance over red, green and blue, ignoring alpha. Below 16
            // counts as a match.
            const int dr = a.red() - b.red(), dg = a.green() - b.green(), db = a.blue() - b.blue();
            return std::sqrt(double(dr * dr + dg * dg + db * db));
        };
        const QColor pen = Palette::focusRing();
        // One component of the focus colour is blended over white by the pen's alpha. For example,
        // a component of 0 at alpha 0.5 gives int(0 * 0.5 + 255 * 0.5) = 127.
        const auto mix = [&](int ring) { return int(ring * pen.alphaF() + 255 * (1 - pen.alphaF())); };
        const QColor ring(mix(pen.red()), mix(pen.green()), mix(pen.blue()));

        other->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(other->hasFocus());
        // The unfocused look is recorded first, so the ring can be told apart from what the
        // control always paints and later checked to be gone.
        const QList<QColor> before = samples();
        QTest::keyClick(other, Qt::Key_Tab);
        QTRY_VERIFY(control->hasFocus());
        // The repaint after a focus change is not immediate, so the test polls until the samples
        // differ before checking their colours.
        QTRY_VERIFY(samples() != before);
        const QList<QColor> after = samples();
        for (qsizetype i = 0; i < after.size(); ++i)
            QVERIFY2(distance(after.at(i), ring) < 16,
                     qPrintable(QStringLiteral("edge %1: %2, not the ring %3").arg(i).arg(after.at(i).name(), ring.name())));
        // Gone with the focus.
        QTest::keyClick(control, Qt::Key_Backtab);
        QTRY_VERIFY(other->hasFocus());
        // Comparing with the recorded samples, not with white, shows that losing focus brings back
        // exactly the earlier pixels.
        QTRY_COMPARE(samples(), before);
    }

    void dogMarkIsTheEmojiAtItsSize()
    {
        DogMark standard;
        // A default mark is 54 pixels; size() gives that as a double, and the font's pixel size
        // matches it.
        QCOMPARE(standard.size(), 54.0);
        QCOMPARE(standard.font().pixelSize(), 54);
        QCOMPARE(standard.text(), QString::fromUcs4(U"\U0001F436"));
        QCOMPARE(standard.accessibleName(), QStringLiteral("Your trusted idea companion"));
        // A size passed to the constructor becomes the font's pixel size.
        DogMark sidebar(30);
        QCOMPARE(sidebar.font().pixelSize(), 30);
    }

    void dogMarkDrawsAsItsLabel_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("change");
        // Each change is tried at a small and a large size, which makes twelve rows in all.
        for (const int size : {30, 65}) {
            for (const char *change : {"none", "resized", "font", "margins", "disabled", "text"})
                QTest::addRow("%d, %s", size, change) << size << QString::fromLatin1(change);
        }
    }

    // The mark paints what a plain label of the same emoji paints, also
    // after a change once it has been painted.
    void dogMarkDrawsAsItsLabel()
    {
        QFETCH(int, size);
        QFETCH(QString, change);
        QWidget page;
        // The window colour is set and filled, so both grabs show the same non-white background
        // behind the emoji.
        QPalette pal = page.palette();
        pal.setColor(QPalette::Window, QColor(236, 231, 220));
        page.setPalette(pal);
        page.setAutoFillBackground(true);
        page.resize(400, 200);
        auto *mark = new DogMark(size, &page);
        // The label copies the mark's text, font and alignment, so any difference between the
        // grabs comes from how the mark paints.
        auto *label = new QLabel(mark->text(), &page);
        label->setTextFormat(Qt::PlainText);
        label->setFont(mark->font());
        label->setAlignment(mark->alignment());
        const QSize hint = mark->sizeHint();
        // Both widgets get the same size and sit side by side, so the two grabs cover equal areas.
        QCOMPARE(hint, label->sizeHint());
        mark->setGeometry(QRect(QPoint(10, 10), hint));
        label->setGeometry(QRect(QPoint(210, 10), hint));
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // Painted as the label, then from the picture made on the next turn.
        const auto same = [&] {
            for (int paint = 0; paint < 2; ++paint) {
                const QImage drawn = page.grab(mark->geometry()).toImage();
                if (drawn.isNull() || drawn != page.grab(label->geometry()).toImage())
                    return false;
                QCoreApplication::sendPostedEvents();
            }
            return true;
        };
        QVERIFY(same());

        // A braced list needs one element type, so the mark is cast to QLabel *. Each change is
        // then applied to both widgets in the same way.
        for (QLabel *both : {static_cast<QLabel *>(mark), label}) {
            if (change == QLatin1String("resized"))
                both->resize(hint + QSize(23, 9));
            else if (change == QLatin1String("font"))
                both->setFont(systemFont(size / 2));
            else if (change == QLatin1String("margins"))
                both->setContentsMargins(7, 3, 0, 0);
            else if (change == QLatin1String("disabled"))
                both->setEnabled(false);
            else if (change == QLatin1String("text"))
                both->setText(QStringLiteral("Kesu"));
        }
        // same() grabs again after the change, so anything the mark kept from its first paint must
        // follow the change.
        QVERIFY(same());
    }

    void sheetButtonsRejectAndShowTheirTextsLiterally()
    {
        QDialog sheet;
        auto *column = new QVBoxLayout(&sheet);
        const SheetButtons buttons = addSheetButtons(sheet, column, QStringLiteral("Move tasks & remove list"));
        QCOMPARE(buttons.cancel->text(), QStringLiteral("Cancel"));
        QCOMPARE(buttons.cancel->accessibleName(), QStringLiteral("Cancel"));
        // The shown text doubles the ampersand so it reads as a literal & rather than marking a
        // shortcut. The accessible name keeps the text as given.
        QCOMPARE(buttons.confirm->text(), QStringLiteral("Move tasks && remove list"));
        QCOMPARE(buttons.confirm->accessibleName(), QStringLiteral("Move tasks & remove list"));
        // One Return must not reach a button as well as the sheet's own key path.
        QVERIFY(!buttons.cancel->autoDefault() && !buttons.confirm->autoDefault());

        QSignalSpy rejected(&sheet, &QDialog::rejected);
        QSignalSpy accepted(&sheet, &QDialog::accepted);
        // Confirm neither accepts nor rejects the dialog by itself; only Cancel rejects, and only
        // once.
        buttons.confirm->click();
        QCOMPARE(accepted.count() + rejected.count(), 0);
        buttons.cancel->click();
        QCOMPARE(rejected.count(), 1);
    }
};

QTEST_MAIN(TestSharedParts)
#include "test_sharedparts.moc"

// Entry cards and the entry sheet on a real X server: nothing cut off or
// outside its window, and, with KESU_SCREENSHOT=/some/folder, a picture of
// each look for a person to check.
#include "capture/voicecapture.h"
#include "journal/store.h"
#include "journal/uuidtext.h"
#include "platform/qt/qtimageconverter.h"
#include "platform/settings.h"
#include "testsupport/fakefilepicker.h"
#include "testsupport/looks.h"
#include "ui/look.h"
#include "ui/plainlabel.h"
#include "window/cards/entrycard.h"
#include "window/sheets/entryeditor.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

using namespace kesu;
using testsupport::allShown;
using testsupport::keepScreenshot;
using testsupport::wrappedTextFits;

namespace {

// Every visible control lies inside its window, and one-line labels show their whole text.
void checkNothingCutOff(QWidget *window)
{
    // The window's own rectangle starts at 0,0, so every child must be mapped into those same
    // coordinates before it is compared.
    const QRect inside = window->rect();
    for (QWidget *child : window->findChildren<QWidget *>()) {
        // Hidden children are skipped, as are children that are windows themselves, because a
        // separate window has its own geometry and need not lie inside this one.
        if (!child->isVisible() || child->isWindow())
            continue;
        // mapTo adds up the offsets of every parent in between: a control at 10,10 inside a frame
        // at 24,24 ends up at 34,34 in window coordinates.
        const QRect box(child->mapTo(window, QPoint(0, 0)), child->size());
        QVERIFY2(inside.contains(box), qPrintable(child->metaObject()->className() + QStringLiteral(" ") +
                                                  child->objectName() + QStringLiteral(" outside")));
        // Only non-empty labels that do not wrap are checked here, since a wrapping label may be
        // narrower than its size hint and still show all of its text.
        if (auto *label = qobject_cast<QLabel *>(child); label && !label->wordWrap() && !label->text().isEmpty())
            QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(label->text()));
    }
}

} // namespace

// QtTest runs the slots in the order they are declared, and they all share one store, so each test
// adds entries on top of those from the tests before it.
class TestEntryLooksX11 : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // The look is installed before any widget is made, so every card and sheet below is built
        // with it.
        installLook(*qApp);
        // The store lives in the temporary folder. m_dir is declared before m_store, so the folder
        // is removed only after the store has been destroyed.
        m_store = std::make_unique<Store>(m_dir.path());
        m_store->setImageConverter(&m_converter);
        // The "gd" given to Garden is the same text that the typed entry in the sheets test begins
        // with.
        m_garden = *m_store->addProject(QStringLiteral("Garden"), 1, QStringLiteral("leaf"), {QStringLiteral("gd")});
        m_rd = *m_store->addProject(QStringLiteral("R&D"), 2, QStringLiteral("book"), {});

        // The picture is larger than any card and is saved as a real JPEG, so the store has a file
        // it can attach and the card has to scale it down.
        QImage picture(1600, 1000, QImage::Format_RGB32);
        QPainter painter(&picture);
        QLinearGradient sky(0, 0, 0, 1000);
        sky.setColorAt(0, QColor(0x8f, 0xb8, 0xd8));
        sky.setColorAt(1, QColor(0xe8, 0xd9, 0xb0));
        painter.fillRect(picture.rect(), sky);
        painter.setBrush(QColor(0x5a, 0x7a, 0x4a));
        painter.setPen(Qt::NoPen);
        // The ellipse is centred at y 1200 with a vertical radius of 500, so only its top, from y
        // 700 to 1000, appears as a hill.
        painter.drawEllipse(QPoint(500, 1200), 900, 500);
        painter.end();
        const QString source = m_dir.filePath(QStringLiteral("field.jpg"));
        QVERIFY(picture.save(source));
        m_image = *m_store->attachImageFile(source);
    }

    void cards()
    {
        // A fixed date and time keeps the dates on the cards the same on every run.
        const QDateTime when({2026, 3, 28}, {9, 41});
        // add takes only the text, kind and date, so the other fields are set with update on the
        // entry that was just added. This assumes the store appends new entries at the end.
        const auto add = [&](const QString &text, Kind kind, const std::function<void(Entry &)> &edit) {
            QVERIFY(m_store->add(text, kind, dateStampFrom(when)));
            const Entry added = m_store->entries().constLast();
            QVERIFY(m_store->update(added, edit));
        };
        add(QStringLiteral("Order seed potatoes before the weekend"), Kind::task, [](Entry &) {});
        add(QStringLiteral("Fix the leaking tap in the shed"), Kind::task, [](Entry &e) { e.completed = true; });
        add(QStringLiteral("A raised bed along the south fence would get sun all afternoon, and the compost could sit "
                           "right next to it so that the barrow never has to cross the lawn."),
            Kind::idea, [&](Entry &e) { e.projectID = m_garden; });
        add(QStringLiteral("Read about companion planting"), Kind::note, [&](Entry &e) {
            e.link = QStringLiteral("https://example.org/guides/companion-planting-for-vegetable-gardens-a-very-long-"
                                    "address-that-goes-on");
            // Because cards runs first, the first entry in the store is the seed-potato task,
            // which becomes the parent of this note.
            e.parentID = m_store->entries().first().id;
        });
        add(QStringLiteral("The field at dusk"), Kind::note, [&](Entry &e) {
            e.imageName = m_image;
            e.link = QStringLiteral("file:///home/me/Documents/plan.pdf");
        });
        add(QStringLiteral("Old plan for the greenhouse"), Kind::experiment, [&](Entry &e) {
            e.archived = true;
            e.projectID = m_rd;
        });

        QWidget page;
        page.setWindowTitle(QStringLiteral("cards"));
        page.setAutoFillBackground(true);
        auto *column = new QVBoxLayout(&page);
        column->setContentsMargins(24, 24, 24, 24);
        column->setSpacing(12);
        QList<EntryCard *> cards;
        const QList<Entry> entries = m_store->entries();
        for (qsizetype i = 0; i < entries.size(); ++i) {
            // The third argument is true only for the last card.
            auto *card = new EntryCard(*m_store, entries.at(i), i == entries.size() - 1, &page);
            column->addWidget(card);
            cards << card;
        }
        // The page is shown at a rough size first, so that it is exposed and laid out before the
        // real height is worked out.
        page.resize(720, 400);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // The whole column at its height for the width, as a scrolling page would give it.
        page.resize(680, column->totalHeightForWidth(680));
        // The picture is decoded after the card is shown, so QTRY_VERIFY polls until it is ready.
        // Index 4 is the fifth entry added above, the one with the picture.
        QTRY_VERIFY(!cards.at(4)->imageButton()->decoded().isNull());
        checkNothingCutOff(&page);
        // The 1600 by 1000 picture is capped at the card's maximum image height.
        QCOMPARE(cards.at(4)->imageButton()->height(), CardImage::maxHeight);
        // For a file link, the accessible name is just the file name, not the whole path.
        QCOMPARE(cards.at(4)->linkButton()->accessibleName(), QStringLiteral("plan.pdf"));
        // The card built from the archived experiment still shows its date.
        QVERIFY(cards.at(5)->dateLabel()->isVisible());
        keepScreenshot(&page, QStringLiteral("entry-cards"));
    }

    // What the X server shows of a done plan: its text struck through from
    // the first letter of each line to the last, however long the line.
    void doneTextIsStruckThrough_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        // The widths are chosen per row: 420 is narrow enough to force the unbroken address onto
        // several lines, and 900 keeps the long German word on a single line.
        QTest::newRow("short") << QStringLiteral("Fix the leaking tap in the shed") << 680;
        QTest::newRow("long words, one line")
            << QStringLiteral("Entry 297 about Donaudampfschifffahrtsgesellschaftskapitänswitwe and more words here") << 900;
        QTest::newRow("an address, wrapped")
            << QStringLiteral("Entry 105 about https://example.com/a/very/long/path/without/any/breaks/at/all/whatsoever "
                              "and more words here")
            << 420;
    }

    void doneTextIsStruckThrough()
    {
        QFETCH(QString, text);
        QFETCH(int, width);
        // Each data row adds one more completed task, and the card is built from the last entry in
        // the store.
        QVERIFY(m_store->add(text, Kind::task));
        const Entry added = m_store->entries().constLast();
        QVERIFY(m_store->update(added, [](Entry &e) { e.completed = true; }));

        QWidget page;
        page.setAutoFillBackground(true);
        auto *column = new QVBoxLayout(&page);
        auto *card = new EntryCard(*m_store, m_store->entries().constLast(), false, &page);
        column->addWidget(card);
        // The stretch keeps the card at the top of the page at its natural height.
        column->addStretch(1);
        page.resize(width, 300);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // The test waits until everything is shown and the wrapped text fits, because the lines
        // read below depend on the final layout.
        QTRY_VERIFY(allShown(&page) && wrappedTextFits(&page));

        PlainLabel *label = card->textLabel();
        const QStringList lines = label->shownLines();
        QVERIFY(!lines.isEmpty());
        const QFontMetrics metrics(label->font());
        // A positive strike-out position puts the strike above the baseline, so the rows searched
        // below lie inside the line of text.
        QVERIFY(metrics.strikeOutPos() > 0);
        // The window is grabbed from the screen rather than rendered, so the check sees exactly
        // what the X server drew.
        const QImage screen = page.screen()->grabWindow(page.winId()).toImage();
        // The background colour is taken from the label's top-right pixel.
        const QColor background = screen.pixelColor(label->mapTo(&page, QPoint(label->width() - 1, 0)));
        const QPoint origin = label->mapTo(&page, label->contentsRect().topLeft());
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const int baseline = origin.y() + int(i) * metrics.lineSpacing() + metrics.ascent();
            const int advance = metrics.horizontalAdvance(lines.at(i));
            // The strike runs on one of the rows around its place; letters alone
            // leave gaps in every row.
            int best = 0;
            // The search covers three rows, from one above to one below the strike position, to
            // allow for rounding when the strike is drawn.
            for (int y = baseline - metrics.strikeOutPos() - 1; y <= baseline - metrics.strikeOutPos() + 1; ++y) {
                int marked = 0;
                // One pixel at each end of the text is left out of the count.
                for (int x = origin.x() + 1; x < origin.x() + advance - 1; ++x)
                    marked += screen.pixelColor(x, y) != background;
                best = qMax(best, marked);
            }
            QVERIFY2(best >= advance - 4, qPrintable(QStringLiteral("line %1 “%2”: %3 of %4 pixels struck")
                                                         .arg(i)
                                                         .arg(lines.at(i))
                                                         .arg(best)
                                                         .arg(advance)));
        }
    }

    void sheets_data()
    {
        QTest::addColumn<int>("mode"); // 0 new, 1 refine with picture, 2 next step, 3 link error, 4 continuation
        QTest::newRow("new") << 0;
        QTest::newRow("refine") << 1;
        QTest::newRow("next-step") << 2;
        QTest::newRow("link-error") << 3;
        QTest::newRow("continue") << 4;
    }

    void sheets()
    {
        QFETCH(int, mode);
        QWidget window;
        window.setWindowTitle(QStringLiteral("window"));
        window.resize(1000, 760);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        Entry entry;
        // The entry has the Garden project, a link and the attached picture, so the refine and
        // next-step sheets start out filled in.
        QVERIFY(m_store->add(QStringLiteral("Sketch the shed's new roof and ask about timber prices"), Kind::idea,
                             dateStampNow(), m_garden, std::nullopt, QStringLiteral("https://example.org/roofs"),
                             m_image));
        entry = m_store->entries().constLast();
        // Only modes 1 and 3 edit the entry, and only mode 2 takes it as the parent.
        const std::optional<Entry> refine = mode == 1 || mode == 3 ? std::optional(entry) : std::nullopt;
        const std::optional<Entry> parent = mode == 2 ? std::optional(entry) : std::nullopt;
        const Kind kind = mode == 4 ? Kind::resume : mode == 2 ? Kind::experiment : Kind::note;
        EntryEditor sheet(*m_store, m_voice, m_settings, m_picker, refine, parent, kind,
                          mode == 2 ? entry.projectID : std::nullopt, dateStampNow(), false, &window);
        sheet.open();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        // The test waits for the text area to take focus, so that the keys typed in mode 0 land
        // there.
        QTRY_VERIFY(sheet.textArea()->hasFocus());
        if (mode == 0)
            QTest::keyClicks(sheet.textArea(), QStringLiteral("gd plant roses by the south fence -i"));
        if (mode == 3) {
            // The link has no scheme. The test expects save to show the message label and leave
            // the sheet open.
            sheet.setLink(QStringLiteral("example.com/roofs"));
            sheet.save();
            QVERIFY(sheet.messageLabel()->isVisible());
        }
        QTRY_VERIFY(sheet.isVisible());
        // The sheet is 620 wide even though its parent window is 1000 wide.
        QCOMPARE(sheet.width(), 620);
        checkNothingCutOff(&sheet);
        keepScreenshot(&sheet, QStringLiteral("entry-sheet-") + QString::fromLatin1(QTest::currentDataTag()));
        // The sheet is rejected so that it closes before it goes out of scope along with its
        // window.
        sheet.reject();
    }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<Store> m_store;
    QtImageConverter m_converter;
    Settings m_settings;
    VoiceCapture m_voice;
    FakeFilePicker m_picker;
    QUuid m_garden;
    QUuid m_rd;
    QString m_image;
};

// QTEST_MAIN makes the QApplication and runs the slots. The .moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestEntryLooksX11)
#include "test_entrylooks_x11.moc"

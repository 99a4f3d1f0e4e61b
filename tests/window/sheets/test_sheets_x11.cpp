// The project sheet, the journey sheet and the guide on a real X server with
// a window manager. KESU_SCREENSHOT=/some/folder keeps a picture of each look
// for a person to check.
#include "journal/store.h"
#include "platform/settings.h"
#include "testsupport/looks.h"
#include "ui/dogmark.h"
#include "ui/look.h"
#include "window/pages/welcomeview.h"
#include "window/sheets/journeysheet.h"
#include "window/sheets/projecteditor.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

using namespace kesu;

namespace {

// Saves a grab of the whole widget. A widget taller than 1000 pixels is also saved as consecutive
// 1000-pixel bands from the top. For example, a 2500-pixel page gives the whole picture plus parts
// 1, 2 and 3, at tops 0, 1000 and 2000. Nothing is grabbed unless screenshots were asked for.
void keepScreenshot(QWidget *widget, const QString &name)
{
    if (!testsupport::screenshotsWanted())
        return;
    testsupport::keepScreenshot(widget->grab(), name);
    // A long page also in slices, each small enough to read at full size.
    constexpr int slice = 1000;
    // The height test in the loop condition makes a page of 1000 pixels or less skip the slices
    // entirely.
    for (int top = 0, part = 1; widget->height() > slice && top < widget->height(); top += slice, ++part)
        testsupport::keepScreenshot(widget->grab(QRect(0, top, widget->width(), slice)),
                                    name + QStringLiteral("-part%1").arg(part));
}

// Sends each character as its own key click that carries the text with Qt::Key_unknown. The widget
// receives the character itself as typed text rather than a key code that would need mapping
// through a keyboard layout.
void type(QWidget *target, const QString &text)
{
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::KeyAction::Click, target, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// How many distinct x positions the feature cards stand at.
int cardColumns(const WelcomeView &guide)
{
    // A set, so cards that share a column count once: six cards in two rows of three give 3, and a
    // single stacked column gives 1.
    QSet<int> xs;
    for (const QWidget *card : guide.findChildren<QWidget *>(QStringLiteral("featureCard")))
        xs.insert(card->x());
    return int(xs.size());
}

} // namespace

class TestSheetsX11 : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The store lives in a temporary folder and starts with exactly two projects, Garden (colour
    // 0, alias "gd garden") and Reading (colour 2); later tests count on these two. The host
    // window is shown and exposed first, because each sheet below is opened as its child.
    void initTestCase()
    {
        installLook(*qApp);
        m_store = std::make_unique<Store>(m_dir.path());
        QVERIFY(
            m_store->addProject(QStringLiteral("Garden"), 0, QStringLiteral("leaf"), {QStringLiteral("gd garden")}));
        QVERIFY(m_store->addProject(QStringLiteral("Reading"), 2, QStringLiteral("book"), {QStringLiteral("rd")}));
        m_window.resize(1000, 760);
        m_window.setWindowTitle(QStringLiteral("window"));
        m_window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&m_window));
    }

    void projectSheetNew()
    {
        // std::nullopt opens the editor on a new project rather than an existing one.
        // WA_DeleteOnClose removes the editor from the window's children once it closes, which is
        // what the final QTRY waits for.
        auto *editor = new ProjectEditor(*m_store, std::nullopt, &m_window);
        editor->setAttribute(Qt::WA_DeleteOnClose);
        editor->open();
        QVERIFY(QTest::qWaitForWindowExposed(editor));
        QCOMPARE(editor->windowModality(), Qt::WindowModal);
        auto *name = editor->findChild<QLineEdit *>(QStringLiteral("name"));
        QTRY_VERIFY(name->hasFocus());
        type(name, QStringLiteral("Good Design"));
        // Typing the name fills the aliases field without being asked: "Good Design" is expected
        // to give "gd".
        QCOMPARE(editor->findChild<QLineEdit *>(QStringLiteral("aliases"))->text(), QStringLiteral("gd"));
        editor->findChild<QAbstractButton *>(QStringLiteral("color1"))->click();
        QTRY_COMPARE(editor->findChild<QLabel *>(QStringLiteral("conflicts"))->isVisible(), true);
        keepScreenshot(editor, QStringLiteral("project-new"));
        QTest::keyClick(editor, Qt::Key_Escape);
        QTRY_VERIFY(m_window.findChildren<ProjectEditor *>().isEmpty());
        // Escape discards the sheet, so the store still holds only the two projects from
        // initTestCase.
        QCOMPARE(m_store->projects().size(), 2);
    }

    void projectSheetEditing()
    {
        // projects().first() is Garden, so the editor opens on an existing project with its name
        // already in the field.
        auto *editor = new ProjectEditor(*m_store, m_store->projects().first(), &m_window);
        editor->setAttribute(Qt::WA_DeleteOnClose);
        editor->open();
        QVERIFY(QTest::qWaitForWindowExposed(editor));
        keepScreenshot(editor, QStringLiteral("project-edit"));
        auto *name = editor->findChild<QLineEdit *>(QStringLiteral("name"));
        QTRY_VERIFY(name->hasFocus());
        // The leading space matters: the text is appended to the existing "Garden", and Return
        // then saves and closes, giving the "Garden Plot" read back below.
        type(name, QStringLiteral(" Plot"));
        QTest::keyClick(name, Qt::Key_Return);
        QTRY_VERIFY(m_window.findChildren<ProjectEditor *>().isEmpty());
        QCOMPARE(m_store->projects().first().name, QStringLiteral("Garden Plot"));
    }

    void journeySheet()
    {
        // Builds a chain of four entries, each following the previous one, with dates stepped by
        // 86400 from three steps back to now: an idea, an experiment, a note that is then
        // archived, and a done entry. Each parent id comes from entries().last(), which the test
        // takes to be the entry just added or updated.
        QVERIFY(m_store->add(QStringLiteral("A garden that waters itself: rain barrel, drip line and a small pump "
                                            "run from the sun."),
                             Kind::idea, dateStampNow() - 3 * 86400));
        const Entry root = m_store->entries().last();
        QVERIFY(m_store->add(QStringLiteral("Tried a drip line on the tomatoes."), Kind::experiment,
                             dateStampNow() - 2 * 86400, std::nullopt, root.id));
        const Entry step = m_store->entries().last();
        QVERIFY(m_store->add(QStringLiteral("Pump is too loud & needs a box."), Kind::note, dateStampNow() - 86400,
                             std::nullopt, step.id));
        QVERIFY(m_store->update(m_store->entries().last(), [](Entry &e) { e.archived = true; }));
        QVERIFY(m_store->add(QStringLiteral("Built the box. Quiet now."), Kind::done, dateStampNow(), std::nullopt,
                             m_store->entries().last().id));

        // Opened on the middle experiment, the sheet must show all 4 entries: the root idea, the
        // step itself and both followers, including the archived note.
        auto *view = new JourneySheet(*m_store, step, &m_window);
        view->setAttribute(Qt::WA_DeleteOnClose);
        view->open();
        QVERIFY(QTest::qWaitForWindowExposed(view));
        QCOMPARE(view->size(), QSize(580, 540));
        QCOMPARE(view->shown().size(), 4);
        keepScreenshot(view, QStringLiteral("journey"));
        QTest::keyClick(view, Qt::Key_Escape);
        QTRY_VERIFY(m_window.findChildren<JourneySheet *>().isEmpty());
    }

    // Two languages at two widths; 1150 and 700 fall on either side of the 1000 threshold that
    // guide() checks for the card columns.
    void guide_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("width");
        QTest::newRow("en 1150") << QStringLiteral("en") << 1150;
        QTest::newRow("en 700") << QStringLiteral("en") << 700;
        QTest::newRow("fi 1150") << QStringLiteral("fi") << 1150;
        QTest::newRow("fi 700") << QStringLiteral("fi") << 700;
    }

    // The page in a window of that width: a sidebar, then the scrolling
    // page column.
    void guide()
    {
        QFETCH(QString, language);
        QFETCH(int, width);
        // The language is stored before the WelcomeView is built and handed these settings.
        Settings settings;
        settings.setText(QStringLiteral("guideLanguage"), language);
        QWidget window;
        auto *row = new QHBoxLayout(&window);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        auto *sidebar = new QWidget(&window);
        sidebar->setFixedWidth(220);
        sidebar->setAutoFillBackground(true);
        QPalette pal = sidebar->palette();
        pal.setColor(QPalette::Window, Palette::sidebar());
        sidebar->setPalette(pal);
        row->addWidget(sidebar);
        // Owned by window through its parent. The page below has no parent until setWidget hands
        // it to the area.
        auto &column = *new QScrollArea(&window);
        row->addWidget(&column, 1);
        column.setWidgetResizable(true);
        column.setFrameShape(QFrame::NoFrame);
        auto *page = new QWidget;
        auto *layout = new QVBoxLayout(page);
        layout->setContentsMargins(34, 30, 34, 30);
        auto *guide = new WelcomeView(
            settings, QStringLiteral("Alt+F"), [] {}, [] {}, [] {}, [] {}, [] {});
        layout->addWidget(guide);
        column.setWidget(page);
        window.resize(width, 800);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // For scale: 1150 minus the 220 sidebar minus 68 of margins leaves about 862 for the
        // guide, which is expected to give three card columns; 700 leaves about 412, which is
        // expected to give one.
        QTRY_VERIFY(guide->width() > 0);
        // Fewer columns in a narrow window.
        QCOMPARE(cardColumns(*guide), width >= 1000 ? 3 : 1);

        // The mark is drawn in colour, from the colour emoji font.
        auto *mark = guide->findChild<DogMark *>();
        // Counts pixels whose HSV saturation is above 80 on the 0–255 scale. A mark drawn only in
        // greys stays near zero, so more than 200 such pixels shows that colour reached the
        // picture. The count is printed on failure.
        const QImage picture = mark->grab().toImage();
        int coloured = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                if (QColor(picture.pixel(x, y)).hsvSaturation() > 80)
                    ++coloured;
        QVERIFY2(coloured > 200, qPrintable(QString::number(coloured)));

        // Every section open, so the pictures show every text.
        const int closedHeight = page->height();
        for (GuideSection *section : guide->sections())
            section->setExpanded(true);
        QTRY_VERIFY(page->height() > closedHeight + 500);
        keepScreenshot(page, QStringLiteral("guide-%1-%2").arg(language).arg(width));
    }

private:
    // Declared in this order so destruction runs the other way: first the window and the sheets
    // parented to it, then the store, then the temporary folder the store writes into.
    QTemporaryDir m_dir;
    std::unique_ptr<Store> m_store;
    QWidget m_window;
};

QTEST_MAIN(TestSheetsX11)
#include "test_sheets_x11.moc"

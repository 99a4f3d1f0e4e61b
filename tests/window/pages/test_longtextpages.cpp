// Every page of the window that lists entries, over a journal holding ideas
// whose text is one run of 300,000 letters without a space: each page opens,
// shows the text whole in its card, and copies or searches it whole.
#include "journal/uuidtext.h"
#include "pagetesthelpers.h"
#include "testsupport/sections.h"
#include "ui/plainlabel.h"
#include "windowfixture.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QtTest>

using namespace kesu;
using testsupport::WindowFixture;
using namespace testsupport::pages;

namespace {

const QString run(300'000, QLatin1Char('x'));

// The visible label showing the text, on a card once the page made it.
PlainLabel *labelOf(ContentView &window, const QString &text)
{
    for (PlainLabel *label : window.page()->findChildren<PlainLabel *>()) {
        if (label->isVisibleTo(window.page()) && label->text() == text)
            return label;
    }
    return nullptr;
}

} // namespace

class TestLongTextPages : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void eachPageShowsTheWholeText_data();
    void eachPageShowsTheWholeText();
    void theWeekCopiesTheWholeText();
};

void TestLongTextPages::eachPageShowsTheWholeText_data()
{
    QTest::addColumn<Section>("section");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<bool>("inProject"); // the project filter names the entry's project
    QTest::addColumn<QString>("query");
    QTest::addColumn<bool>("archived"); // the archived copy is the one shown
    QTest::newRow("day") << Section::day << Kind::idea << false << QString() << false;
    QTest::newRow("day, a reflection") << Section::day << Kind::reflection << false << QString() << false;
    QTest::newRow("history") << Section::history << Kind::idea << false << QString() << false;
    QTest::newRow("week") << Section::week << Kind::done << false << QString() << false;
    QTest::newRow("ideas") << Section::ideas << Kind::idea << false << QString() << false;
    QTest::newRow("project's story") << Section::projects << Kind::idea << true << QString() << false;
    QTest::newRow("archive") << Section::archive << Kind::idea << false << QString() << true;
    QTest::newRow("day, searched") << Section::day << Kind::idea << false << QStringLiteral("xxxx") << false;
    QTest::newRow("ideas, searched") << Section::ideas << Kind::idea << false << QStringLiteral("xxxx") << false;
}

void TestLongTextPages::eachPageShowsTheWholeText()
{
    QFETCH(Section, section);
    QFETCH(Kind, kind);
    QFETCH(bool, inProject);
    QFETCH(QString, query);
    QFETCH(bool, archived);
    WindowFixture f;
    const QUuid garden = *f.store.addProject(QStringLiteral("Garden"), 0, QStringLiteral("leaf"));
    const DateStamp now = dateStampNow();
    f.store.add(QStringLiteral("Water the beds"), Kind::task, now, garden);
    f.store.add(run, kind, now, garden);
    // The archived one differs in its last letter, to tell the two apart.
    const QString put = run.chopped(1) + QLatin1Char('y');
    f.store.add(put, kind, now, garden);
    f.store.update(f.store.entries().last(), [](Entry &e) { e.archived = true; });
    ContentView &window = f.make();
    window.state().setSection(section);
    if (inProject)
        window.state().setProject(uuidText(garden));
    window.state().setQuery(query);
    showAt(window, 1150);

    const QString shown = archived ? put : run;
    QTRY_VERIFY(labelOf(window, shown));
    const PlainLabel *text = labelOf(window, shown);
    QCOMPARE(text->shownLines().join(QString()), shown);
    QVERIFY(text->height() >= text->shownLines().size() * QFontMetrics(text->font()).lineSpacing());
    QVERIFY(!window.grab().isNull());
    // The page ends where its content does: no blank space to scroll through.
    const QScrollArea *scroll = window.findChild<QScrollArea *>(QStringLiteral("pageScroll"));
    const QWidget *content = scroll->widget();
    QCOMPARE(content->height(),
             std::max(scroll->viewport()->height(), content->layout()->totalHeightForWidth(content->width())));
    QCOMPARE(f.store.entries().at(1).text, run);
    QCOMPARE(f.store.entries().at(2).text, put);
}

// What another program pastes after "Copy as Markdown" holds the text whole.
void TestLongTextPages::theWeekCopiesTheWholeText()
{
    WindowFixture f;
    f.store.add(run, Kind::idea, dateStampNow());
    ContentView &window = f.make();
    window.state().setSection(Section::week);
    showAt(window, 1150);
    QTRY_VERIFY(labelOf(window, run));
    auto *copy = window.page()->findChild<QPushButton *>(QStringLiteral("copyMarkdown"));
    QVERIFY(copy);
    copy->click();
    QTRY_VERIFY(QGuiApplication::clipboard()->text().contains(QStringLiteral("\n  ") + run));
}

QTEST_MAIN(TestLongTextPages)
#include "test_longtextpages.moc"

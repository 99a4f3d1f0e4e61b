// The window's requests: a new entry's composition and the texts that select a project.
#include "window/entrycomposition.h"

#include <QtTest>

using namespace kesu;

class TestWindowParts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void compositionsAreDistinctRequests()
    {
        // Two compositions made from the same arguments must still get distinct, non-null ids.
        const EntryComposition a(Kind::idea, true, std::nullopt, 10);
        const EntryComposition b(Kind::idea, true, std::nullopt, 10);
        QVERIFY(a.id != b.id);
        QVERIFY(!a.id.isNull());
        QVERIFY(a.projectIsPreset);
        // A preset project can be no project at all: projectIsPreset holds while projectID is
        // empty.
        QVERIFY(!a.projectID);
    }

    void selectionTextsNameAProjectOnlyAsUuidText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("project");
        QTest::newRow("all") << QStringLiteral("all") << false;
        QTest::newRow("unsorted") << QString() << false;
        QTest::newRow("braces") << QStringLiteral("{6F9619FF-8B86-D011-B42D-00C04FC964FF}") << false;
        QTest::newRow("upper") << QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF") << true;
    }

    void selectionTextsNameAProjectOnlyAsUuidText()
    {
        QFETCH(QString, text);
        QFETCH(bool, project);
        // Only the bare form with no braces selects a project. "all", the empty text and the
        // braced form select none.
        QCOMPARE(projectFromSelection(text).has_value(), project);
    }
};

QTEST_MAIN(TestWindowParts)
#include "test_windowparts.moc"

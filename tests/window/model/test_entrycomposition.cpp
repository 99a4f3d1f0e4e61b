// The window's requests: a new entry's composition.
#include "window/model/entrycomposition.h"

#include <QtTest>

using namespace kesu;

// Checks that two EntryCompositions built from identical arguments are separate requests, each
// with its own non-null id, and that a preset project may be no project at all.
class TestEntryComposition : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void compositionsAreDistinctRequests()
    {
        const EntryComposition a(Kind::idea, true, std::nullopt, 10);
        const EntryComposition b(Kind::idea, true, std::nullopt, 10);
        QVERIFY(a.id != b.id);
        QVERIFY(!a.id.isNull());
        QVERIFY(a.projectIsPreset);
        QVERIFY(!a.projectID);
    }
};

QTEST_MAIN(TestEntryComposition)
#include "test_entrycomposition.moc"

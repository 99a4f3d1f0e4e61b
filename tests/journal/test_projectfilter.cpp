// The project filter the window and the task board share: its three cases,
// and its text kept exactly as given.
#include "journal/projectfilter.h"
#include "journal/uuidtext.h"

#include <QtTest>

using namespace kesu;

// Each row pairs a text with the case it should be read as: "all", the null string for unsorted,
// or a project id in upper or lower case. A text that fits none of these, such as a braced id, an
// id followed by a line break, or "All" with a capital, sets all three flags false.
class TestProjectFilter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void textsReadAsTheirCase_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("all");
        QTest::addColumn<bool>("unsorted");
        QTest::addColumn<bool>("project");
        const QString id = uuidText(QUuid::createUuid());
        QTest::newRow("all") << QStringLiteral("all") << true << false << false;
        QTest::newRow("unsorted") << QString() << false << true << false;
        QTest::newRow("upper-case id") << id << false << false << true;
        QTest::newRow("lower-case id") << id.toLower() << false << false << true;
        QTest::newRow("braced id") << (QLatin1Char('{') + id + QLatin1Char('}')) << false << false << false;
        QTest::newRow("id and line break") << (id + QLatin1Char('\n')) << false << false << false;
        QTest::newRow("All") << QStringLiteral("All") << false << false << false;
    }

    // text() must return the input exactly as given, so a lower-case id keeps its case even though
    // its parsed id, written back by uuidText, equals the upper-cased input.
    void textsReadAsTheirCase()
    {
        QFETCH(QString, text);
        QFETCH(bool, all);
        QFETCH(bool, unsorted);
        QFETCH(bool, project);
        const ProjectFilter filter = ProjectFilter::fromText(text);
        QCOMPARE(filter.text(), text);
        QCOMPARE(filter.isAll(), all);
        QCOMPARE(filter.isUnsorted(), unsorted);
        QCOMPARE(filter.projectID().has_value(), project);
        if (project)
            QCOMPARE(uuidText(*filter.projectID()), text.toUpper());
    }

    // Filters built directly give the same texts that fromText reads: the default gives "all",
    // unsorted gives the null string, and a project gives uuidText of its id. Equality covers more
    // than the id, because a filter read from the lower-case form of an id differs from the one
    // built from that id.
    void madeFiltersSpeakTheSharedTexts()
    {
        QCOMPARE(ProjectFilter().text(), QStringLiteral("all"));
        QCOMPARE(ProjectFilter::unsorted().text(), QString());
        const QUuid id = QUuid::createUuid();
        QCOMPARE(ProjectFilter::project(id).text(), uuidText(id));
        QCOMPARE(ProjectFilter::project(id), ProjectFilter::fromText(uuidText(id)));
        QVERIFY(!(ProjectFilter::project(id) == ProjectFilter::fromText(uuidText(id).toLower())));
    }
};

QTEST_MAIN(TestProjectFilter)
#include "test_projectfilter.moc"

// The focus keeper on a column of plain rows in a scroll area, as the pages
// and the board hold their cards: where the focus lands after the rows change.
#include "ui/focushelpers.h"
#include "ui/focuskeeper.h"

#include <QHash>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QtTest>

using namespace kesu;

namespace {

constexpr int controlCount = 3;

// A header button and rows below it, each a row of three buttons, in a
// scroll area about two rows tall; a button outside the area. The host
// falls back on its first named control, that button, when no row is left:
// never on itself, a filler no screen reader can name.
class Rows : public QWidget
{
public:
    explicit Rows(bool withControls, bool neighbourStartsAtFirst = false)
        : m_withControls(withControls)
        , m_neighbourStartsAtFirst(neighbourStartsAtFirst)
        , m_keeper(m_column, items(), this)
    {
        auto *layout = new QVBoxLayout(this);
        m_outside->setParent(this);
        layout->addWidget(m_outside);
        auto *scroll = new QScrollArea(this);
        scroll->setWidgetResizable(true);
        scroll->setFixedHeight(200);
        scroll->setWidget(m_column);
        layout->addWidget(scroll);
        m_scroll = scroll;
        m_rows->setSpacing(10);
        m_header->setParent(m_column);
        m_rows->addWidget(m_header);
        m_rows->addStretch(1);
        resize(400, 300);
    }

    QScrollArea *scroll() const { return m_scroll; }
    const FocusKeeper<QString> &keeper() const { return m_keeper; }

    // The row layout, by key in order: "key", "key:N" showing only its first N
    // controls, "key*" made anew, "key?" made only when the keeper asks;
    // "!header" hides the header.
    void setRows(const QString &rowLayout)
    {
        // As the views do while their cards change: a row leaving with the
        // focus must not pass it on, the keeper places it.
        m_changing = true;
        QHash<QString, QPointer<QWidget>> kept;
        QList<QWidget *> order;
        m_header->setVisible(true);
        m_onDemand.clear();
        for (QString token : rowLayout.split(u' ', Qt::SkipEmptyParts)) {
            if (token == QLatin1String("!header")) {
                m_header->hide();
                continue;
            }
            int shows = controlCount;
            if (const qsizetype colon = token.indexOf(u':'); colon > 0) {
                shows = token.mid(colon + 1).toInt();
                token.truncate(colon);
            }
            if (token.endsWith(u'?')) {
                m_onDemand.insert(token.chopped(1), shows);
                continue;
            }
            const bool remade = token.endsWith(u'*');
            if (remade)
                token.chop(1);
            QWidget *row = remade ? nullptr : m_shown.value(token).data();
            if (!row)
                row = makeRow(token);
            showControls(row, shows);
            kept.insert(token, row);
            order.append(row);
        }
        for (const QPointer<QWidget> &row : std::as_const(m_shown)) {
            if (row && !order.contains(row)) {
                m_rows->removeWidget(row);
                row->hide();
                row->deleteLater();
            }
        }
        for (QWidget *row : std::as_const(order))
            m_rows->removeWidget(row);
        for (qsizetype i = 0; i < order.size(); ++i) {
            m_rows->insertWidget(int(i) + 1, order.at(i));
            order.at(i)->show();
        }
        m_shown = std::move(kept);
        m_changing = false;
    }

    // The rows shown now, for watching those that leave go.
    QList<QPointer<QWidget>> shownRows() const { return m_shown.values(); }

    // "c/1": row c's second control; "c": row c itself; "header", "outside",
    // "host"; "first control": the host's first named control.
    QWidget *widget(const QString &name) const
    {
        if (name == QLatin1String("header"))
            return m_header;
        if (name == QLatin1String("outside") || name == QLatin1String("first control"))
            return m_outside;
        if (name == QLatin1String("host"))
            return const_cast<Rows *>(this);
        const QStringList parts = name.split(u'/');
        QWidget *row = m_shown.value(parts.first());
        if (!row || parts.size() == 1)
            return row;
        return row->findChild<QWidget *>(parts.at(1));
    }

protected:
    bool focusNextPrevChild(bool next) override { return m_changing || QWidget::focusNextPrevChild(next); }

private:
    FocusKeeper<QString>::Items items()
    {
        FocusKeeper<QString>::Items items;
        items.keyOf = [this](QWidget *w) -> std::optional<QString> {
            if (w->parentWidget() == m_column && w->property("key").isValid())
                return w->property("key").toString();
            return std::nullopt;
        };
        items.order = [this](QWidget *) {
            QStringList keys;
            for (int i = 0; i < m_rows->count(); ++i)
                if (QWidget *w = m_rows->itemAt(i)->widget(); w && w != m_header && w->isVisibleTo(m_column))
                    keys.append(w->property("key").toString());
            return keys;
        };
        items.shown = [this](const QString &key) -> QWidget * {
            QWidget *row = m_shown.value(key);
            return row && row->isVisibleTo(m_column) ? row : nullptr;
        };
        items.make = [this](const QString &key) -> QWidget * {
            if (!m_onDemand.contains(key))
                return nullptr;
            QWidget *row = makeRow(key);
            showControls(row, m_onDemand.take(key));
            m_rows->insertWidget(m_rows->count() - 1, row);
            row->show();
            m_shown.insert(key, row);
            return row;
        };
        items.neighbourStartsAtFirst = m_neighbourStartsAtFirst;
        if (m_withControls)
            items.controls = [](QWidget *row) {
                QList<QWidget *> controls;
                for (int i = 0; i < controlCount; ++i)
                    controls.append(row->findChild<QWidget *>(QString::number(i)));
                return controls;
            };
        return items;
    }

    QWidget *makeRow(const QString &key)
    {
        auto *row = new QWidget(m_column);
        row->setProperty("key", key);
        row->setObjectName(key);
        row->setFixedHeight(80);
        row->setFocusPolicy(Qt::StrongFocus);
        auto *line = new QHBoxLayout(row);
        for (int i = 0; m_withControls && i < controlCount; ++i) {
            auto *button = new QPushButton(QStringLiteral("%1 %2").arg(key).arg(i), row);
            button->setObjectName(QString::number(i));
            line->addWidget(button);
        }
        return row;
    }

    static void showControls(QWidget *row, int shows)
    {
        for (int i = 0; i < controlCount; ++i)
            if (QWidget *control = row->findChild<QWidget *>(QString::number(i)))
                control->setVisible(i < shows);
    }

    bool m_withControls;
    bool m_neighbourStartsAtFirst;
    bool m_changing = false;
    QWidget *m_column = new QWidget;
    QVBoxLayout *m_rows = new QVBoxLayout(m_column);
    QPushButton *m_header = new QPushButton(QStringLiteral("Header"));
    QPushButton *m_outside = new QPushButton(QStringLiteral("Outside"));
    QScrollArea *m_scroll = nullptr;
    QHash<QString, QPointer<QWidget>> m_shown;
    QHash<QString, int> m_onDemand;
    FocusKeeper<QString> m_keeper;
};

bool inView(QScrollArea *scroll, QWidget *w)
{
    QWidget *viewport = scroll->viewport();
    return viewport->rect().contains(QRect(w->mapTo(viewport, QPoint()), w->size()));
}

} // namespace

class TestFocusKeeper : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void landsByTheRule_data()
    {
        QTest::addColumn<bool>("controls"); // rows have controls; else a row takes the focus itself
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("focus");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("lands");

        QTest::newRow("same row stays, another leaves") << true << "a b c d e" << "c/1" << "a c d e" << "c/1";
        QTest::newRow("same row made anew") << true << "a b c" << "b/2" << "a b* c" << "b/2";
        QTest::newRow("same row moved out of sight") << true << "a b c d e f g" << "b/1" << "a c d e f g b" << "b/1";
        QTest::newRow("row gone: the next") << true << "a b c d e" << "c/1" << "a b d e" << "d/1";
        QTest::newRow("row and the next gone: the one after") << true << "a b c d e" << "c/1" << "a b e" << "e/1";
        QTest::newRow("last row gone: the one before") << true << "a b c" << "c/2" << "a b" << "b/2";
        QTest::newRow("it and its neighbours gone: the nearest before") << true << "a b c d" << "c/0" << "a" << "a/0";
        QTest::newRow("a new row is no neighbour") << true << "a b" << "b/1" << "a x" << "a/1";
        QTest::newRow("all gone: the host's first named control") << true << "a b" << "a/1" << "" << "first control";
        QTest::newRow("its control hidden: the first") << true << "a b c" << "b/2" << "a b:1 c" << "b/0";
        QTest::newRow("next row lacks the control: its first") << true << "a b c" << "b/2" << "a c:2" << "c/0";
        QTest::newRow("on the row, on none of its controls: the first") << true << "a b c" << "b" << "a c b" << "b/0";
        QTest::newRow("row made when asked for") << true << "a b c" << "b/1" << "a b? c" << "b/1";
        QTest::newRow("rows without controls: same row") << false << "a b c" << "b" << "c b a" << "b";
        QTest::newRow("rows without controls: the next") << false << "a b c" << "b" << "a c" << "c";
        QTest::newRow("header keeps it as the rows change") << true << "a b c" << "header" << "c b" << "header";
        QTest::newRow("header hidden: the host's first named control")
            << true << "a b c" << "header" << "!header a b c" << "first control";
        QTest::newRow("outside: left alone") << true << "a b c d e" << "outside" << "e" << "outside";
    }

    void landsByTheRule()
    {
        QFETCH(bool, controls);
        QFETCH(QString, before);
        QFETCH(QString, focus);
        QFETCH(QString, after);
        QFETCH(QString, lands);
        Rows rows(controls);
        rows.setRows(before);
        rows.show();
        rows.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&rows));
        QPointer<QWidget> focused = rows.widget(focus);
        QVERIFY(focused);
        focused->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), focused.data());
        rows.scroll()->ensureWidgetVisible(focused);
        QScrollBar *bar = rows.scroll()->verticalScrollBar();
        const int scrolled = bar->value();

        const QList<QPointer<QWidget>> shown = rows.shownRows();
        const auto held = rows.keeper().hold();
        rows.setRows(after);
        QWidget *landed = rows.keeper().restore(held);

        QWidget *expected = rows.widget(lands);
        QVERIFY(expected);
        QCOMPARE(QApplication::focusWidget(), expected);
        if (lands == QLatin1String("outside")) {
            QVERIFY(!landed);
            QCOMPARE(bar->value(), scrolled);
        } else {
            QCOMPARE(landed, expected);
        }
        // Measured where the change put it, not where it stood before.
        settleLayouts();
        if (expected != &rows && expected->parentWidget() != &rows)
            QVERIFY(inView(rows.scroll(), expected));
        // Once the rows that left are gone, the focus is still there.
        const QList<QPointer<QWidget>> now = rows.shownRows();
        QTRY_VERIFY(std::all_of(shown.cbegin(), shown.cend(),
                                [&now](const QPointer<QWidget> &row) { return !row || now.contains(row); }));
        QCOMPARE(QApplication::focusWidget(), expected);
    }

    // Where a row's main action comes first: a row that leaves hands the
    // focus to its neighbour's first control; one that stays keeps it.
    void neighbourStartsAtItsFirstControl_data()
    {
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("lands");
        QTest::newRow("row gone: the next one's first") << "a c d" << "c/0";
        QTest::newRow("last row gone: the one before's first") << "a" << "a/0";
        QTest::newRow("row stays: the same control") << "a d c b" << "b/2";
    }

    void neighbourStartsAtItsFirstControl()
    {
        QFETCH(QString, after);
        QFETCH(QString, lands);
        Rows rows(true, true);
        rows.setRows(QStringLiteral("a b c d"));
        rows.show();
        rows.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&rows));
        rows.widget(QStringLiteral("b/2"))->setFocus(Qt::TabFocusReason);
        const auto held = rows.keeper().hold();
        rows.setRows(after);
        QCOMPARE(rows.keeper().restore(held), rows.widget(lands));
        QCOMPARE(QApplication::focusWidget(), rows.widget(lands));
    }

    // What an action made or moved takes the focus on a control a screen
    // reader can name, in view; failing that, the page's first one does.
    void landOnTakesANamedControl_data()
    {
        QTest::addColumn<QString>("made"); // "" for nothing
        QTest::addColumn<QString>("lands");
        QTest::newRow("a named control") << "f/1" << "f/1";
        QTest::newRow("a row: its first named control") << "f" << "f/0";
        QTest::newRow("a row with no control shown: the page's first") << "b" << "first control";
        QTest::newRow("nothing made: the page's first") << "" << "first control";
    }

    void landOnTakesANamedControl()
    {
        QFETCH(QString, made);
        QFETCH(QString, lands);
        Rows rows(true);
        rows.setRows(QStringLiteral("a b:0 c d e f g"));
        rows.show();
        rows.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&rows));
        rows.widget(QStringLiteral("a/0"))->setFocus(Qt::TabFocusReason);
        QWidget *target = made.isEmpty() ? nullptr : rows.widget(made);
        QVERIFY(made.isEmpty() || target);
        QWidget *expected = rows.widget(lands);
        QCOMPARE(focuskeeping::landOn(target, &rows), expected);
        QCOMPARE(QApplication::focusWidget(), expected);
        QVERIFY(focuskeeping::isNamedControl(expected));
        settleLayouts();
        if (expected->parentWidget() != &rows)
            QVERIFY(inView(rows.scroll(), expected));
    }

    // A card a sheet just saved takes the focus on its first control, in
    // view; one not shown leaves the focus where it is.
    void focusItemTakesTheFirstControl()
    {
        Rows rows(true);
        rows.setRows(QStringLiteral("a b c d e f g"));
        rows.show();
        rows.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&rows));
        rows.widget(QStringLiteral("a/2"))->setFocus(Qt::TabFocusReason);
        QVERIFY(!rows.keeper().focusItem(QStringLiteral("x")));
        QCOMPARE(QApplication::focusWidget(), rows.widget(QStringLiteral("a/2")));
        QVERIFY(rows.keeper().focusItem(QStringLiteral("f")));
        QCOMPARE(QApplication::focusWidget(), rows.widget(QStringLiteral("f/0")));
        QVERIFY(inView(rows.scroll(), rows.widget(QStringLiteral("f"))));
    }
};

QTEST_MAIN(TestFocusKeeper)
#include "test_focuskeeper.moc"

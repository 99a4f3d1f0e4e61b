#include "ui/focushelpers.h"

#include <QCoreApplication>
#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>

namespace kesu {

namespace {

// Marks the controls whose shared look draws their focus ring.
constexpr char ownRing[] = "kesuDrawsFocusRing";

} // namespace

void markDrawsFocusRing(QWidget *control)
{
    control->setProperty(ownRing, true);
}

bool drawsFocusRing(const QWidget *control)
{
    return control->property(ownRing).toBool();
}

namespace {

// Counts the layout requests delivered while it watches.
class LayoutRequests : public QObject
{
public:
    int seen = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::LayoutRequest)
            ++seen;
        return false;
    }
};

} // namespace

void settleLayouts()
{
    // A layout that settles posts a request to the one around it, which a
    // pass of the posted events leaves for the next pass: pass again until
    // none is left (the bound only guards against a layout that never settles).
    LayoutRequests requests;
    QCoreApplication::instance()->installEventFilter(&requests);
    for (int pass = 0; pass < 100; ++pass) {
        requests.seen = 0;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        if (requests.seen == 0)
            break;
    }
    QCoreApplication::instance()->removeEventFilter(&requests);
}

namespace {

// The least change of one scroll bar that brings [from, to) inside
// [start, start + size): none while it is inside, its start when it is longer.
int leastScroll(int from, int to, int start, int size)
{
    if (from >= start && to <= start + size)
        return 0;
    if (to - from > size || from < start)
        return from - start;
    return to - (start + size);
}

} // namespace

void keepFocusInView(QWidget *focus, QWidget *whole)
{
    if (!focus || !focus->isVisible())
        return;
    // Layouts settle from the focus outward, so each one sizes its children
    // by what they hold now; settled in the order their requests were posted,
    // a scroll area could fit itself to a page still measured as it was and
    // cut the scroll value short.
    for (QWidget *w = focus; w; w = w->parentWidget())
        if (QLayout *layout = w->layout())
            layout->activate();
    settleLayouts();
    // A little room beside what comes into view, so it does not sit on the edge.
    constexpr int room = 16;
    for (QWidget *w = focus->parentWidget(); w; w = w->parentWidget()) {
        auto *area = qobject_cast<QScrollArea *>(w);
        if (!area || !area->widget() || !area->widget()->isAncestorOf(focus))
            continue;
        QWidget *viewport = area->viewport();
        // What is not on screen has no sight to keep the focus in.
        if (!viewport->isVisible() || viewport->rect().isEmpty())
            continue;
        const QRect control(focus->mapTo(viewport, QPoint()), focus->size());
        const QRect seen = viewport->rect();
        QRect target = control;
        if (whole && whole->isAncestorOf(focus) && area->widget()->isAncestorOf(whole))
            target = QRect(whole->mapTo(viewport, QPoint()), whole->size());
        // Each direction the area scrolls in on its own: one that shows the
        // control keeps its place.
        const auto keep = [](QScrollBar *bar, Qt::ScrollBarPolicy policy, int from, int to, int start, int size,
                             int wholeFrom, int wholeTo) {
            if (policy == Qt::ScrollBarAlwaysOff || leastScroll(from, to, start, size) == 0)
                return;
            if (wholeTo - wholeFrom + 2 * room <= size) {
                from = wholeFrom;
                to = wholeTo;
            }
            bar->setValue(bar->value() + leastScroll(from - room, to + room, start, size));
        };
        keep(area->verticalScrollBar(), area->verticalScrollBarPolicy(), control.top(), control.bottom() + 1,
             seen.top(), seen.height(), target.top(), target.bottom() + 1);
        keep(area->horizontalScrollBar(), area->horizontalScrollBarPolicy(), control.left(), control.right() + 1,
             seen.left(), seen.width(), target.left(), target.right() + 1);
    }
}

} // namespace kesu

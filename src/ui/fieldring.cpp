#include "ui/fieldring.h"

#include "ui/focushelpers.h"
#include "ui/look.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

namespace kesu {

namespace {

class FieldRing : public QWidget
{
public:
    explicit FieldRing(QWidget *field)
        : QWidget(field)
    {
        setObjectName(QStringLiteral("fieldRing"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        setGeometry(field->rect());
        field->installEventFilter(this);
        // The focus may be the field's own text part (a date field's).
        connect(qApp, &QApplication::focusChanged, this, [this, field](QWidget *, QWidget *now) {
            const bool focused = now && (now == field || field->isAncestorOf(now));
            if (focused)
                raise();
            setVisible(focused);
        });
        hide();
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        return false;
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 4, 4);
        // Opaque, as the other rings look on their white faces: the style's
        // own darker focus line under it would otherwise show through.
        const QColor ring = Palette::focusRing();
        const auto overWhite = [&](int channel) { return int(channel * ring.alphaF() + 255 * (1 - ring.alphaF())); };
        p.setPen(QPen(QColor(overWhite(ring.red()), overWhite(ring.green()), overWhite(ring.blue())), 2));
        p.drawPath(path);
    }
};

} // namespace

void ringWhenFocused(QWidget *field)
{
    if (field->findChild<QWidget *>(QStringLiteral("fieldRing"), Qt::FindDirectChildrenOnly))
        return;
    new FieldRing(field);
    markDrawsFocusRing(field);
}

} // namespace kesu

#pragma once

#include "capture/captureeditor.h"
#include "capture/capturehandles.h"
#include "capture/capturepanel.h"
#include "capture/materialbackground.h"
#include "ui/look.h"
#include "ui/plainlabel.h"
#include "ui/symbolwidgets.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

// Stands in for FloatingCapture inside the panel: the card, a move handle over
// its header, the editor and the resize grip, enough to drive the panel.
class PlaceholderCapture : public QWidget
{
public:
    explicit PlaceholderCapture(QWidget *parent = nullptr)
        : QWidget(parent)
    {
        using namespace kesu;
        auto *stack = new QVBoxLayout(this);
        stack->setContentsMargins(22, 22, 22, 22);
        stack->setSpacing(16);

        auto *header = new QWidget(this);
        auto *row = new QHBoxLayout(header);
        row->setContentsMargins(0, 0, 0, 0);
        title = new PlainLabel(QStringLiteral("Catch a thought"), serifFont(23), Palette::captureInk(), header);
        grip = new SymbolView(QStringLiteral("line.3.horizontal"), 12, header);
        grip->setColor(withOpacity(Palette::captureInk(), 0.55));
        row->addWidget(title);
        row->addStretch();
        row->addWidget(grip);
        // The handle is a child of the header but is never added to the row, so it overlays the
        // title and grip; it only gets a size in resizeEvent.
        dragHandle = new CaptureWindowDragHandle(header);
        stack->addWidget(header);

        editor = new CaptureEditor(this);
        editor->setMinimumHeight(100);
        stack->addWidget(editor);
        stack->addStretch();

        // Neither the corner symbol nor the resize handle joins the stack layout; resizeEvent
        // gives both the same box.
        corner = new SymbolView(QStringLiteral("arrow.up.left.and.arrow.down.right"), 10, this);
        corner->setColor(withOpacity(Palette::captureInk(), 0.65));
        resizeHandle = new CaptureResizeHandle(this);
    }

    kesu::CaptureEditor *editor;
    kesu::CaptureWindowDragHandle *dragHandle;
    kesu::CaptureResizeHandle *resizeHandle;
    kesu::PlainLabel *title;
    kesu::SymbolView *grip;
    kesu::SymbolView *corner;

protected:
    void resizeEvent(QResizeEvent *) override
    {
        dragHandle->setGeometry(dragHandle->parentWidget()->rect());
        // A 26 by 26 box inset 5 pixels from the right and bottom edges; on a 400 by 300 card it
        // covers x 369 to 394 and y 269 to 294.
        const QRect box(width() - 5 - 26, height() - 5 - 26, 26, 26);
        corner->setGeometry(box);
        resizeHandle->setGeometry(box);
        // The symbol and the handle share one box, so the handle is raised above its siblings and
        // takes the presses there.
        resizeHandle->raise();
    }

    void paintEvent(QPaintEvent *) override
    {
        using namespace kesu;
        const auto *panel = qobject_cast<const CapturePanel *>(window());
        // Without a CapturePanel as the top-level window the cast gives null, and the background
        // is painted as if nothing were compositing.
        const bool compositing = panel && panel->compositing();
        const qreal radius = CapturePanel::cornerRadius;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        MaterialBackground::paint(painter, rect(), false, compositing, radius);
        QPainterPath card;
        // The half-pixel inset puts the 1-pixel outline wholly inside the widget, so its outer
        // half is not clipped at the edge.
        card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
        painter.fillPath(card, srgb(0.98, 0.975, 0.95, 0.97));
        painter.strokePath(card, QPen(QColor(0, 0, 0, 26), 1));
    }
};

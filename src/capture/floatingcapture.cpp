#include "capture/floatingcapture.h"

#include "capture/captureeditor.h"
#include "capture/capturehandles.h"
#include "capture/capturepanel.h"
#include "capture/capturecoordinator.h"
#include "capture/materialbackground.h"
#include "ui/look.h"
#include "ui/widgets.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace kesu {

FloatingCapture::FloatingCapture(Store &store, VoiceCapture &voice, CaptureCoordinator &capture, Settings &settings,
                                 QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_voice(voice)
    , m_capture(capture)
    , m_settings(settings)
{
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(22, 22, 22, 22);
    stack->setSpacing(16);

    m_header = new QWidget(this);
    auto *row = new QHBoxLayout(m_header);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new PlainLabel(QStringLiteral("Catch a thought"), serifFont(23), Palette::captureInk(), m_header));
    row->addStretch();
    auto *grip = new SymbolView(QStringLiteral("line.3.horizontal"), 12, m_header);
    grip->setColor(withOpacity(Palette::captureInk(), 0.55));
    row->addWidget(grip);
    m_dragHandle = new CaptureWindowDragHandle(m_header);
    stack->addWidget(m_header);

    m_editor = new CaptureEditor(this);
    m_editor->setMinimumHeight(100);
    stack->addWidget(m_editor, 1);

    m_corner = new SymbolView(QStringLiteral("arrow.up.left.and.arrow.down.right"), 10, this);
    m_corner->setColor(withOpacity(Palette::captureInk(), 0.65));
    m_resizeHandle = new CaptureResizeHandle(this);

    connect(m_editor, &CaptureEditor::cancel, &m_capture, &CaptureCoordinator::dismiss);
}

void FloatingCapture::resizeEvent(QResizeEvent *)
{
    m_dragHandle->setGeometry(m_header->rect());
    const QRect box(width() - 5 - 26, height() - 5 - 26, 26, 26);
    m_corner->setGeometry(box);
    m_resizeHandle->setGeometry(box);
    m_resizeHandle->raise();
}

void FloatingCapture::paintEvent(QPaintEvent *)
{
    const auto *panel = qobject_cast<const CapturePanel *>(window());
    const bool compositing = panel && panel->compositing();
    const qreal radius = CapturePanel::cornerRadius;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    MaterialBackground::paint(painter, rect(), false, compositing, radius);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    painter.fillPath(card, srgb(0.98, 0.975, 0.95, 0.97));
    painter.strokePath(card, QPen(QColor(0, 0, 0, 26), 1));
}

} // namespace kesu

#include "capture/capturepanel.h"

#include "capture/captureplacement.h"
#include "platform/settings.h"
#include "platform/x11/x11windows.h"
#include "ui/accessibility.h"
#include "ui/look.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QRegion>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <cmath>
#include <utility>

namespace kesu {

namespace {

// A rounded rectangle as whole pixel rows, for the window's shape.
QRegion roundedRegion(const QRect &rect, qreal radius)
{
    const int r = int(std::ceil(std::min<qreal>(radius, std::min(rect.width(), rect.height()) / 2.0)));
    QRegion region(rect.adjusted(0, r, 0, -r));
    for (int row = 0; row < r; ++row) {
        const qreal dy = r - row - 0.5;
        const int inset = qRound(r - std::sqrt(std::max<qreal>(0, qreal(r) * r - dy * dy)));
        const int width = rect.width() - 2 * inset;
        if (width <= 0)
            continue;
        region += QRect(rect.left() + inset, rect.top() + row, width, 1);
        region += QRect(rect.left() + inset, rect.bottom() - row, width, 1);
    }
    return region;
}

} // namespace

CaptureHostingView::CaptureHostingView(QWidget *rootView, QWidget *parent)
    : QWidget(parent)
    , m_root(rootView)
{
    m_root->setParent(this);
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
}

void CaptureHostingView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_root->setGeometry(rect());
}

CapturePanel::CapturePanel(Settings &settings, QWidget *rootView, QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , m_settings(settings)
    , m_hosting(new CaptureHostingView(rootView, this))
{
    // Before the native window exists, so that it gets a visual with alpha.
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
    setAccessibleRole(this, QAccessible::Window);
    setWindowTitle(QStringLiteral("Kesu quick capture"));

    // One light look, whatever the desktop's theme.
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, Palette::captureInk());
    pal.setColor(QPalette::Text, Palette::captureInk());
    setPalette(pal);

    setMinimumSize(minimumFrameSize);
    setMaximumSize(maximumFrameSize);
    resize(storedSize(settings));
    m_hosting->setGeometry(rect());
}

QSize CapturePanel::storedSize(const Settings &settings)
{
    const double width = settings.number(SettingKeys::captureWidth).value_or(0);
    const double height = settings.number(SettingKeys::captureHeight).value_or(0);
    const double w = width >= minimumFrameSize.width() ? std::min(width, double(maximumFrameSize.width()))
                                                       : double(defaultFrameSize.width());
    const double h = height >= minimumFrameSize.height() ? std::min(height, double(maximumFrameSize.height()))
                                                         : double(defaultFrameSize.height());
    return {int(std::lround(w)), int(std::lround(h))};
}

std::optional<QPointF> CapturePanel::savedOrigin(const Settings &settings)
{
    const auto x = settings.number(SettingKeys::captureX);
    const auto y = settings.number(SettingKeys::captureY);
    if (!x || !y)
        return std::nullopt;
    return QPointF(*x, *y);
}

QPointF CapturePanel::frameOrigin() const
{
    return PlacementSpace::current().origin(geometry());
}

void CapturePanel::placeOnScreen()
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    if (screens.isEmpty())
        return;
    QScreen *main = QGuiApplication::primaryScreen();
    if (!main)
        main = screens.first();
    const PlacementSpace space(main->geometry());
    QList<QRectF> frames;
    for (const QScreen *screen : screens)
        frames.append(space.frame(screen->availableGeometry()));
    const QPointF origin =
        CapturePlacement::origin(savedOrigin(m_settings), size(), frames, space.frame(main->availableGeometry()));
    move(space.topLeft(origin, size()));
}

void CapturePanel::rememberOrigin()
{
    const QPointF origin = frameOrigin();
    m_settings.setNumber(SettingKeys::captureX, origin.x(), Settings::Write::soon);
    m_settings.setNumber(SettingKeys::captureY, origin.y(), Settings::Write::soon);
}

void CapturePanel::prepare()
{
    winId();
    QImage scratch(size(), QImage::Format_ARGB32_Premultiplied);
    scratch.fill(Qt::transparent);
    render(&scratch);
}

void CapturePanel::orderFrontAsKey()
{
    if (isVisible()) {
        takeKeyboard();
        return;
    }
    m_keyOnShow = true;
    show();
}

void CapturePanel::takeKeyboard()
{
    raise();
    activateWindow();
    x11::activateForUser(windowHandle());
}

bool CapturePanel::nativeEvent(const QByteArray &eventType, void *message, qintptr *result)
{
    if (const auto mapped = x11::mapNotice(eventType, message, quint32(winId())))
        m_mapped = *mapped;
    // Shown again soon after it was hidden, the panel is still Qt's focus window
    // (Qt waits a moment for a FocusIn before it lets go), so the FocusIn that
    // comes now changes nothing and the widgets never hear they are active.
    // Once Qt has seen it, bring them in line with what the server says.
    if (x11::isFocusIn(eventType, message)) {
        QTimer::singleShot(0, this, [this] {
            if (isVisible() && QGuiApplication::focusWindow() == windowHandle() && QApplication::activeWindow() != this)
                QApplication::setActiveWindow(this);
        });
    }
    return QWidget::nativeEvent(eventType, message, result);
}

void CapturePanel::setVisible(bool visible)
{
    if (!visible) {
        m_showDue = false;
        m_keyOnShow = false;
        QWidget::setVisible(false);
        return;
    }
    if (showing())
        return;
    // Window-manager hints go on before the window is mapped, and after the
    // manager has finished with the last hide, which drops them. The wait
    // runs from the event loop: the caller goes on meanwhile.
    winId();
    m_showDue = true;
    const quint64 request = ++m_showRequests;
    x11::awaitWithdrawal(windowHandle(), this, [this] { return !m_mapped; }, [this, request] {
        if (m_showDue && request == m_showRequests)
            finishShow();
    });
}

void CapturePanel::finishShow()
{
    m_showDue = false;
    x11::keepOnAllWorkspaces(windowHandle());
    m_compositing = x11::compositingActive(windowHandle());
    updateShape();
    QWidget::setVisible(true);
    if (std::exchange(m_keyOnShow, false))
        takeKeyboard();
    Q_EMIT shown();
}

void CapturePanel::updateShape()
{
    // Without a compositor the card's transparent corners would show black:
    // cut them off the window instead.
    if (m_compositing)
        clearMask();
    else
        setMask(roundedRegion(rect(), cornerRadius));
}

void CapturePanel::rememberFrame(bool withSize)
{
    // A hidden panel is being placed for its next show; that is no choice of the user's.
    if (!isVisible())
        return;
    // Every pointer move of a drag lands here: the file follows a little later.
    const QPointF origin = frameOrigin();
    m_settings.setNumber(SettingKeys::captureX, origin.x(), Settings::Write::soon);
    m_settings.setNumber(SettingKeys::captureY, origin.y(), Settings::Write::soon);
    if (withSize) {
        m_settings.setNumber(SettingKeys::captureWidth, width(), Settings::Write::soon);
        m_settings.setNumber(SettingKeys::captureHeight, height(), Settings::Write::soon);
    }
}

void CapturePanel::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    rememberFrame(false);
}

void CapturePanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_hosting->setGeometry(rect());
    updateShape();
    // With the top-left corner fixed, a new height also moves the origin, which counts from the bottom.
    rememberFrame(true);
}

void CapturePanel::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        if (onEscape)
            onEscape();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void CapturePanel::closeEvent(QCloseEvent *event)
{
    // The panel is never closed, only hidden, and always the way Escape
    // hides it: a window manager's close must stop dictation and remember
    // the place like any other dismissal.
    event->ignore();
    if (onEscape)
        onEscape();
    else
        hide();
}

// Presses no view inside took land on the card's background, which moves the panel.
void CapturePanel::mousePressEvent(QMouseEvent *event)
{
    if (!m_drag.press(this, event))
        QWidget::mousePressEvent(event);
}

void CapturePanel::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_drag.move(event))
        QWidget::mouseMoveEvent(event);
}

void CapturePanel::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_drag.release(event))
        QWidget::mouseReleaseEvent(event);
}

} // namespace kesu

#pragma once

#include "capture/capturehandles.h"

#include <QPointF>
#include <QSize>
#include <QWidget>

#include <functional>
#include <optional>

namespace kesu {

class Settings;

// Carries the quick-capture view inside the panel. It draws nothing itself, so
// the card's rounded corners show what lies behind the panel, and it gives its
// root view exactly its own size: the view's size hints never size the panel.
class CaptureHostingView : public QWidget
{
    Q_OBJECT

public:
    explicit CaptureHostingView(QWidget *rootView, QWidget *parent = nullptr);

    QWidget *rootView() const { return m_root; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *m_root;
};

// The floating panel quick capture lives in: frameless, above other windows,
// on every workspace, taking the keyboard focus when shown. It is built once
// and afterwards only shown and hidden. While visible it remembers its place
// and size in the settings (captureX, captureY, captureWidth, captureHeight).
class CapturePanel : public QWidget
{
    Q_OBJECT

public:
    static constexpr QSize minimumFrameSize{460, 400};
    static constexpr QSize maximumFrameSize{1100, 1000};
    static constexpr QSize defaultFrameSize{570, 400};
    // The quick-capture card fills the panel and rounds its corners by this much.
    static constexpr qreal cornerRadius = 22;

    // rootView is the quick-capture view (FloatingCapture); the panel owns it.
    CapturePanel(Settings &settings, QWidget *rootView, QWidget *parent = nullptr);

    // Called for Escape that no view inside the panel handled.
    std::function<void()> onEscape;

    CaptureHostingView *hostingView() const { return m_hosting; }

    // The size a new panel gets from the remembered one.
    static QSize storedSize(const Settings &settings);
    // The remembered origin, only when both coordinates are stored as numbers.
    static std::optional<QPointF> savedOrigin(const Settings &settings);

    // The frame's origin in the placement's coordinates (y up).
    QPointF frameOrigin() const;
    // Puts the panel at its remembered place, or the default one, inside the
    // screen it overlaps most. Leaves it alone when there is no screen.
    void placeOnScreen();
    // Keeps the current origin, whether or not the panel is visible; it
    // reaches the file with the next write (closing the panel flushes).
    void rememberOrigin();
    // Does while hidden what a first show would do before the panel can
    // paint: its native window, the style's polish, the layout, and the
    // glyphs and pictures of a first paint.
    void prepare();
    // Shows the panel in front of other windows with the keyboard focus.
    // Like show(), it may complete on a later turn of the event loop.
    void orderFrontAsKey();
    // Shown, or asked to show and waiting for the window manager to let go
    // of the last hide. A hide meanwhile calls the show off.
    bool showing() const { return isVisible() || m_showDue; }

    // Whether a compositor shows the panel's translucent pixels; checked each
    // time the panel is shown.
    bool compositing() const { return m_compositing; }

    // A show happens at once unless the window manager still holds the
    // panel from the last hide; then it happens once the manager lets go.
    // Either way, shown() follows the moment the panel is visible.
    void setVisible(bool visible) override;

Q_SIGNALS:
    void shown();

protected:
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool nativeEvent(const QByteArray &eventType, void *message, qintptr *result) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void updateShape();
    void rememberFrame(bool size);
    void finishShow();
    void takeKeyboard();

    Settings &m_settings;
    CaptureHostingView *m_hosting;
    bool m_compositing = false;
    bool m_showDue = false;
    // Qt's own idea of whether the window is mapped, which it takes from the
    // same Map and UnmapNotify events, a moment after the server's.
    bool m_mapped = false;
    bool m_keyOnShow = false;
    quint64 m_showRequests = 0;
    WindowDrag m_drag;
};

} // namespace kesu

#pragma once

#include <QWidget>

namespace kesu {

class CaptureCoordinator;
class CaptureEditor;
class CaptureResizeHandle;
class CaptureWindowDragHandle;
class PlainLabel;
class Settings;
class Store;
class SymbolView;
class VoiceCapture;

// The quick-capture view: the card inside the floating panel.
class FloatingCapture : public QWidget
{
    Q_OBJECT

public:
    FloatingCapture(Store &store, VoiceCapture &voice, CaptureCoordinator &capture, Settings &settings,
                    QWidget *parent = nullptr);

    CaptureEditor *editor() const { return m_editor; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    Store &m_store;
    VoiceCapture &m_voice;
    CaptureCoordinator &m_capture;
    Settings &m_settings;
    CaptureEditor *m_editor = nullptr;
    QWidget *m_header = nullptr;
    CaptureWindowDragHandle *m_dragHandle = nullptr;
    CaptureResizeHandle *m_resizeHandle = nullptr;
    SymbolView *m_corner = nullptr;
};

} // namespace kesu

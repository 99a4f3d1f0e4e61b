/*
 * Declares the main window's root widget, which keeps a reference to the store and two labels it
 * rewrites from it on each change.
 */
#pragma once

#include <QWidget>

class QLabel;

namespace kesu {

class CaptureCoordinator;
class FetchService;
class Store;
class VoiceCapture;

// The main window's root view.
class ContentView : public QWidget
{
    Q_OBJECT

public:
    ContentView(Store &store, VoiceCapture &voice, CaptureCoordinator &capture, FetchService &fetch,
                QWidget *parent = nullptr);

private:
    void refresh();

    Store &m_store;
    QLabel *m_error = nullptr;
    QLabel *m_count = nullptr;
};

} // namespace kesu

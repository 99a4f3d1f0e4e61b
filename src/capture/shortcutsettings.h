#pragma once

#include <QWidget>

class QCheckBox;
class QComboBox;
class QKeyEvent;
class QLabel;
class QLineEdit;

namespace kesu {

class CaptureCoordinator;
class Settings;

// The settings window's content. It keeps nothing of its own: every control
// writes its setting at once and the parts that use a setting read it there.
class ShortcutSettings : public QWidget
{
    Q_OBJECT

public:
    ShortcutSettings(CaptureCoordinator &capture, Settings &settings, QWidget *parent = nullptr);

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void fitHeight();
    void showError();
    void showThreadRule();

    CaptureCoordinator &m_capture;
    Settings &m_settings;
    QLineEdit *m_name = nullptr;
    QComboBox *m_modifier = nullptr;
    QComboBox *m_key = nullptr;
    QLabel *m_error = nullptr;
    QCheckBox *m_showFox = nullptr;
    QCheckBox *m_weekends = nullptr;
    QLabel *m_threadRule = nullptr;
};

} // namespace kesu

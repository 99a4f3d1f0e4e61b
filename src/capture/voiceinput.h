#pragma once

#include <QColor>
#include <QString>
#include <QUuid>
#include <QWidget>

#include <functional>

class QComboBox;

namespace kesu {

class PlainLabel;
class Settings;
class SymbolButton;
class VoiceCapture;

// The dictation row a text field carries: a button that starts and stops
// dictation, the speech language, a caption and, after a failure, the error.
// Several rows may share the one engine; only the row that started the
// current or last recording shows its state and writes into its text, which
// it reaches through the host's two functions.
class VoiceInput : public QWidget
{
    Q_OBJECT

public:
    // Speech languages offered, as (label, locale identifier).
    struct Language
    {
        QString label;
        QString identifier;
    };
    static const QList<Language> &languages();

    VoiceInput(VoiceCapture &voice, Settings &settings, std::function<QString()> text,
               std::function<void(const QString &)> setText, QWidget *parent = nullptr);
    // Leaving the screen gives up a recording this row owns.
    ~VoiceInput() override;

    QUuid ownerID() const { return m_ownerID; }
    // This row started the current or last recording and has not given it up.
    bool owns() const;

Q_SIGNALS:
    // The button was pressed or a language chosen, so the host can give the
    // keyboard back to its text field.
    void used();

private:
    void pressButton();
    void startQueued();
    void showTranscript();
    void refresh();
    void showLanguage();

    VoiceCapture &m_voice;
    Settings &m_settings;
    std::function<QString()> m_text;
    std::function<void(const QString &)> m_setText;

    const QUuid m_ownerID = QUuid::createUuid();
    bool m_ownsSession = false;
    QString m_original;

    QColor m_tint; // the button's, restyled only when it changes
    SymbolButton *m_button = nullptr;
    QComboBox *m_language = nullptr;
    PlainLabel *m_caption = nullptr;
    PlainLabel *m_error = nullptr;
};

} // namespace kesu

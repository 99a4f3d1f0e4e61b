#include "capture/voiceinput.h"

#include "capture/voicecapture.h"
#include "platform/settings.h"
#include "ui/accessibility.h"
#include "ui/fieldname.h"
#include "ui/look.h"
#include "ui/plainlabel.h"
#include "ui/symbolwidgets.h"
#include "ui/widgets.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QMetaObject>
#include <QVBoxLayout>

namespace kesu {

const QList<VoiceInput::Language> &VoiceInput::languages()
{
    static const QList<Language> offered = {
        {QStringLiteral("Suomi"), QStringLiteral("fi-FI")},
        {QStringLiteral("English"), QStringLiteral("en-US")},
        {QStringLiteral("Svenska"), QStringLiteral("sv-SE")},
    };
    return offered;
}

VoiceInput::VoiceInput(VoiceCapture &voice, Settings &settings, std::function<QString()> text,
                       std::function<void(const QString &)> setText, QWidget *parent)
    : QWidget(parent)
    , m_voice(voice)
    , m_settings(settings)
    , m_text(std::move(text))
    , m_setText(std::move(setText))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto *controls = new QHBoxLayout;
    controls->setContentsMargins(0, 0, 0, 0);
    controls->setSpacing(8);
    m_button = new SymbolButton(QStringLiteral("mic.fill"), 14, this);
    m_button->setObjectName(QStringLiteral("dictationButton"));
    m_button->setAccessibleDescription(
        QStringLiteral("Turns speech into editable text. Save the entry when you are ready."));
    connect(m_button, &QAbstractButton::clicked, this, [this] {
        pressButton();
        Q_EMIT used();
    });
    controls->addWidget(m_button);

    m_language = new QComboBox(this);
    m_language->setObjectName(QStringLiteral("dictationLanguage"));
    nameField(m_language, QStringLiteral("Speech language"));
    m_language->setFixedWidth(100);
    for (const Language &language : languages())
        m_language->addItem(language.label, language.identifier);
    // Reached with Tab, never by a click, so the host's text field keeps the
    // keys after a choice: a letter typed next must not pick a language.
    m_language->setFocusPolicy(Qt::TabFocus);
    connect(m_language, &QComboBox::activated, this, [this](int row) {
        const QString identifier = m_language->itemData(row).toString();
        if (m_settings.text(SettingKeys::dictationLanguage.key) != identifier)
            m_settings.setText(SettingKeys::dictationLanguage, identifier);
        Q_EMIT used();
    });
    controls->addWidget(m_language);
    controls->addStretch();
    column->addLayout(controls);

    m_caption = new PlainLabel(QString(), textFont(TextStyle::caption), Palette::secondary(), this);
    m_caption->setObjectName(QStringLiteral("dictationCaption"));
    column->addWidget(m_caption);

    m_error = new PlainLabel(QString(), textFont(TextStyle::caption), Palette::error(), this);
    m_error->setObjectName(QStringLiteral("dictationError"));
    m_error->setWordWrap(true);
    m_error->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(m_error);

    // A start that hands the engine to another row always announces
    // isPreparingChanged, so these four keep every row's view of ownership true.
    connect(&m_voice, &VoiceCapture::isRecordingChanged, this, &VoiceInput::refresh);
    connect(&m_voice, &VoiceCapture::isPreparingChanged, this, &VoiceInput::refresh);
    connect(&m_voice, &VoiceCapture::errorChanged, this, &VoiceInput::refresh);
    connect(&m_voice, &VoiceCapture::transcriptChanged, this, &VoiceInput::showTranscript);
    connect(&m_settings, &Settings::changed, this, [this](const QString &key) {
        if (key == SettingKeys::dictationLanguage.key)
            showLanguage();
    });

    showLanguage();
    refresh();
    // The picker stands as tall as the styled button beside it.
    m_language->setFixedHeight(m_button->sizeHint().height());
}

VoiceInput::~VoiceInput()
{
    // stop() announces at once; this row must not hear it half destroyed.
    disconnect(&m_voice, nullptr, this, nullptr);
    if (owns()) {
        m_voice.stop();
        m_ownsSession = false;
    }
}

bool VoiceInput::owns() const
{
    return m_ownsSession && m_voice.owner() == m_ownerID;
}

void VoiceInput::pressButton()
{
    if (owns() && m_voice.isBusy()) {
        m_voice.stop();
        m_ownsSession = false;
        refresh();
        return;
    }
    m_original = m_text ? m_text() : QString();
    m_ownsSession = true;
    // The click returns at once; the engine starts on the next turn, with the
    // language as it stands then.
    QMetaObject::invokeMethod(this, &VoiceInput::startQueued, Qt::QueuedConnection);
}

void VoiceInput::startQueued()
{
    m_voice.start(m_settings.text(SettingKeys::dictationLanguage), m_ownerID);
}

// The engine publishes the whole transcript each time, so the text is always
// rebuilt from what it held at the start; an empty transcript (a fresh start)
// leaves it alone.
void VoiceInput::showTranscript()
{
    const QString transcript = m_voice.transcript();
    if (!owns() || transcript.isEmpty() || !m_setText)
        return;
    m_setText(m_original.isEmpty() ? transcript : m_original + QLatin1Char(' ') + transcript);
}

void VoiceInput::refresh()
{
    const bool owning = owns();
    const bool preparing = owning && m_voice.isPreparing();
    const bool recording = owning && m_voice.isRecording();

    QString title = QStringLiteral("Dictate");
    QString symbol = QStringLiteral("mic.fill");
    if (preparing) {
        title = QStringLiteral("Cancel");
    } else if (recording) {
        title = QStringLiteral("Stop dictation");
        symbol = QStringLiteral("stop.circle.fill");
    }
    const QColor tint = recording ? Palette::error() : Palette::accent();
    m_button->setLabelText(title);
    m_button->setSymbolName(symbol);
    if (m_tint != tint) {
        m_tint = tint;
        styleButton(m_button, ButtonStyle::bordered, tint);
        m_button->setColor(tint);
    }
    // Only one row at a time can start or stop.
    m_button->setEnabled(owning || !m_voice.isBusy());
    // A change of language takes effect at the next start, so it waits for the engine.
    m_language->setEnabled(!m_voice.isBusy());

    m_caption->setText(recording ? QStringLiteral("Listening… Stop before editing or saving.")
                                 : QStringLiteral("On-device dictation · audio is not saved"));

    const std::optional<QString> error = owning ? m_voice.error() : std::nullopt;
    showAnnounced(m_error, error);
}

// A stored identifier outside the offered rows shows no row rather than a
// wrong one; the engine is still started with it.
void VoiceInput::showLanguage()
{
    const QString stored = m_settings.text(SettingKeys::dictationLanguage);
    m_language->setCurrentIndex(m_language->findData(stored));
}

} // namespace kesu

/*
 * Records the default sound input through QAudioSource as 16 kHz mono 16-bit samples.
 * inputFormat() picks the device and format, prepare() builds the source from them, and start()
 * opens it and connects readyRead to deliver(), which cuts what arrived into blocks for the tap
 * that installTap() set. A stop with an error while running reaches the interruption callback
 * once.
 */
#include "platform/speech/audioengine.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSource>
#include <QIODevice>
#include <QMediaDevices>

namespace kesu {

namespace {

// NoError, and any value the switch does not list, fall through to the generic text.
QString describe(QAudio::Error error)
{
    switch (error) {
    case QAudio::NoError:
        break;
    case QAudio::OpenError:
        return QStringLiteral("the sound input could not be opened");
    case QAudio::IOError:
        return QStringLiteral("the sound input stopped delivering sound");
    case QAudio::UnderrunError:
        return QStringLiteral("the sound input ran out of data");
    case QAudio::FatalError:
        return QStringLiteral("the sound input failed");
    }
    return QStringLiteral("the sound input failed");
}

class QtAudioEngine : public AudioEngine
{
public:
    ~QtAudioEngine() override { stop(); }

    AudioInputFormat inputFormat() override
    {
        // The device is looked up on each call. A refused format clears it, so prepare() makes no
        // source.
        m_device = QMediaDevices::defaultAudioInput();
        if (m_device.isNull())
            return {};
        QAudioFormat format;
        format.setSampleRate(16000);
        format.setChannelCount(1);
        format.setSampleFormat(QAudioFormat::Int16);
        if (!m_device.isFormatSupported(format)) {
            m_device = {};
            return {};
        }
        m_format = format;
        return {double(format.sampleRate()), format.channelCount()};
    }

    void installTap(int bufferFrames, const AudioInputFormat &format, TapBlock block,
                    InterruptionBlock interrupted) override
    {
        // Block size in bytes, two per Int16 sample: 1024 mono frames give 2048 bytes. Zero or
        // negative arguments count as one.
        m_blockBytes = qMax(1, bufferFrames) * qMax(1, format.channelCount) * 2;
        m_tap = std::move(block);
        m_interrupted = std::move(interrupted);
    }

    void removeTap() override
    {
        m_tap = nullptr;
        m_interrupted = nullptr;
    }

    void prepare() override
    {
        // An existing source is reused. Without a usable device none is made, and start() reports
        // that.
        if (m_source || m_device.isNull())
            return;
        m_source = std::make_unique<QAudioSource>(m_device, m_format);
    }

    std::optional<QString> start() override
    {
        prepare();
        if (!m_source)
            return QStringLiteral("there is no sound input device");
        m_input = m_source->start();
        // A null device and an error reported by the source both count as failure. The source is
        // stopped and the input dropped before the description is returned.
        if (!m_input || m_source->error() != QAudio::NoError) {
            const QString failure = describe(m_source->error());
            m_source->stop();
            m_input = nullptr;
            return failure;
        }
        // m_running lets the stateChanged handler report only a stop that happens while recording,
        // and only once, since the handler clears it.
        m_running = true;
        m_readyRead = QObject::connect(m_input, &QIODevice::readyRead, m_source.get(), [this] { deliver(); });
        m_stateChanged =
            QObject::connect(m_source.get(), &QAudioSource::stateChanged, m_source.get(), [this](QAudio::State state) {
                // Qt 6.4's PulseAudio backend stays active, silently, when
                // its source goes away; other failures arrive here.
                if (state != QAudio::StoppedState || !m_running || m_source->error() == QAudio::NoError)
                    return;
                m_running = false;
                if (m_interrupted)
                    m_interrupted(describe(m_source->error()));
            });
        return std::nullopt;
    }

    void stop() override
    {
        // The flag is cleared and the connections are cut before the source stops, so this stop is
        // never reported as an interruption.
        m_running = false;
        if (!m_source)
            return;
        QObject::disconnect(m_readyRead);
        QObject::disconnect(m_stateChanged);
        m_source->stop();
        m_input = nullptr;
    }

private:
    void deliver()
    {
        if (!m_input)
            return;
        // Takes everything buffered: 5000 bytes with 2048-byte blocks reach the tap as 2048, 2048
        // and 904. The loop ends early if the tap is removed during a call.
        const QByteArray data = m_input->readAll();
        for (qsizetype at = 0; at < data.size() && m_tap; at += m_blockBytes)
            m_tap(data.mid(at, m_blockBytes));
    }

    QAudioDevice m_device;
    QAudioFormat m_format;
    std::unique_ptr<QAudioSource> m_source;
    QIODevice *m_input = nullptr;
    QMetaObject::Connection m_readyRead;
    QMetaObject::Connection m_stateChanged;
    TapBlock m_tap;
    InterruptionBlock m_interrupted;
    qsizetype m_blockBytes = 2048;
    bool m_running = false;
};

} // namespace

std::unique_ptr<AudioEngine> makeSystemAudioEngine()
{
    return std::make_unique<QtAudioEngine>();
}

} // namespace kesu

#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace kesu {

struct AudioInputFormat
{
    double sampleRate = 0;
    int channelCount = 0;
};

// The default sound input, started and stopped as one recording.
class AudioEngine
{
public:
    using TapBlock = std::function<void(const QByteArray &samples)>;
    using InterruptionBlock = std::function<void(const QString &failure)>;

    virtual ~AudioEngine() = default;

    // What the input delivers; a sample rate of 0 or no channels when there is
    // no input device or it cannot deliver a usable format.
    virtual AudioInputFormat inputFormat() = 0;
    // Hands the recorded samples, in blocks of at most bufferFrames frames of
    // the given format, to block; interrupted is told once if the input breaks
    // down while running.
    virtual void installTap(int bufferFrames, const AudioInputFormat &format, TapBlock block,
                            InterruptionBlock interrupted) = 0;
    virtual void removeTap() = 0;
    virtual void prepare() = 0;
    // The failure's description when the input does not start.
    virtual std::optional<QString> start() = 0;
    virtual void stop() = 0;
};

using AudioEngineFactory = std::function<std::unique_ptr<AudioEngine>()>;

// The real input: the default device of the sound server through QAudioSource,
// read as 16 kHz mono 16-bit samples (the server converts). Lives on the thread
// that made it, which must run an event loop.
std::unique_ptr<AudioEngine> makeSystemAudioEngine();

} // namespace kesu

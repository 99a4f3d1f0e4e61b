/*
 * Carries one recognition's audio between threads. append and both endAudio forms fill a
 * mutex-guarded buffer, end flag and failure, and take drains them. The listener is copied under
 * the lock but called only after the lock is released, so a listener may itself call take without
 * deadlocking on the non-recursive mutex.
 */
#include "platform/speech/speechrecognition.h"

#include <QMutexLocker>

namespace kesu {

void SpeechAudioRequest::append(const QByteArray &samples)
{
    std::function<void()> listener;
    {
        QMutexLocker lock(&m_mutex);
        if (m_ended || samples.isEmpty())
            return;
        m_samples.append(samples);
        listener = m_listener;
    }
    if (listener)
        listener();
}

void SpeechAudioRequest::endAudio()
{
    finish(std::nullopt);
}

void SpeechAudioRequest::endAudio(const QString &failure)
{
    finish(failure);
}

void SpeechAudioRequest::finish(std::optional<QString> failure)
{
    std::function<void()> listener;
    {
        QMutexLocker lock(&m_mutex);
        if (m_ended)
            return;
        m_ended = true;
        m_failure = std::move(failure);
        listener = m_listener;
    }
    if (listener)
        listener();
}

SpeechAudioRequest::Audio SpeechAudioRequest::take()
{
    QMutexLocker lock(&m_mutex);
    Audio audio;
    // Swapping leaves m_samples empty, so each sample is handed out once; ended and failure are
    // copied and stay set for later takes.
    audio.samples.swap(m_samples);
    audio.ended = m_ended;
    audio.failure = m_failure;
    return audio;
}

void SpeechAudioRequest::setListener(std::function<void()> listener)
{
    QMutexLocker lock(&m_mutex);
    m_listener = std::move(listener);
}

} // namespace kesu

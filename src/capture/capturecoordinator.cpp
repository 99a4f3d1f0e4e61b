#include "capture/capturecoordinator.h"

namespace kesu {

CaptureCoordinator::CaptureCoordinator(Store &store, VoiceCapture &voice, Settings &settings, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_voice(voice)
    , m_settings(settings)
{
}

void CaptureCoordinator::show()
{
}

} // namespace kesu

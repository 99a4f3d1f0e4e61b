#include "capture/voicecapture.h"

namespace kesu {

VoiceCapture::VoiceCapture(QObject *parent)
    : QObject(parent)
{
}

void VoiceCapture::stop()
{
}

} // namespace kesu

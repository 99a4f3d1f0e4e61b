#pragma once

#include "capture/capturecoordinator.h"
#include "capture/voicecapture.h"
#include "journal/store.h"
#include "platform/settings.h"
#include "testsupport/fakedictation.h"
#include "testsupport/fakeplatform.h"

#include <QTemporaryDir>

#include <memory>

// Quick capture on a real store in a scratch folder, with its settings file
// there too, a fake shortcut backend and a fake window tracker; with
// dictation, the voice input answers from a fake speech service, without,
// it has no backends at all.
struct CaptureRig
{
    enum class Dictation { none, fake };

    explicit CaptureRig(Dictation withDictation = Dictation::none)
    {
        store = std::make_unique<kesu::Store>(dir.path());
        settings = std::make_unique<kesu::Settings>(dir.path() + QStringLiteral("/settings.json"));
        if (withDictation == Dictation::fake) {
            dictation = std::make_unique<testsupport::FakeDictation>();
            voice = std::make_unique<kesu::VoiceCapture>(dictation->backends());
        } else {
            voice = std::make_unique<kesu::VoiceCapture>();
        }
    }

    // (Re)makes the coordinator on what the rig holds now.
    kesu::CaptureCoordinator &make()
    {
        capture.reset();
        capture = std::make_unique<kesu::CaptureCoordinator>(*store, *voice, *settings, hotKeys, windows);
        return *capture;
    }

    // Declared in the order they are needed; each outlives what uses it.
    QTemporaryDir dir;
    std::unique_ptr<kesu::Store> store;
    std::unique_ptr<kesu::Settings> settings;
    std::unique_ptr<testsupport::FakeDictation> dictation;
    std::unique_ptr<kesu::VoiceCapture> voice;
    testsupport::FakeHotKeyBackend hotKeys;
    testsupport::FakeActiveWindowTracker windows;
    std::unique_ptr<kesu::CaptureCoordinator> capture;
};

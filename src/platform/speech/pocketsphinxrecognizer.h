#pragma once

#include "platform/speech/speechrecognition.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

class QObject;
class QThread;

namespace kesu {

class ThreadGate;

// The three pieces of an on-device PocketSphinx model.
struct SpeechModel
{
    QString acousticModel; // a folder holding mdef, means, variances, transition_matrices,
                           // noisedict and sendump or mixture_weights
    QString languageModel; // an n-gram language model
    QString dictionary;    // the pronunciation dictionary
};

// Recognisers for the locales whose model is installed: Debian's en-US model,
// and any model the user puts in a folder of their own (<folder>/<locale>/).
// All decoding runs on one worker thread of the catalogue.
class PocketSphinxCatalog : public SpeechRecognizerCatalog
{
public:
    struct Options
    {
        QString systemModelFolder; // holds en-us, en-us.lm.bin, cmudict-en-us.dict
        QString userModelFolder;   // holds one folder per locale identifier
        // A JSGF grammar that replaces the language model; tests use it to make
        // the decoding of synthetic speech exact.
        QString grammarFile;
        // The PocketSphinx library to open, by name; the one this build found
        // when empty.
        QByteArray library;
    };

    // Debian's model folder, and the user's folder of models (none when empty).
    static Options standardOptions(const QString &userModelFolder);

    explicit PocketSphinxCatalog(Options options);
    ~PocketSphinxCatalog() override;

    // Null for a text that is no locale identifier; a locale without an
    // installed model gets a recogniser without on-device support.
    std::shared_ptr<SpeechRecognizer> recognizer(const QString &locale) override;

    // The model used for the locale, when one is installed whole.
    std::optional<SpeechModel> model(const QString &locale) const;

    // The model in a folder: exactly one acoustic model folder, one language
    // model (.lm.bin, .lm or .lm.DMP) and one dictionary (.dict), none empty.
    static std::optional<SpeechModel> modelInFolder(const QString &folder);

private:
    Options m_options;
    std::unique_ptr<QThread> m_thread;
    QObject *m_context = nullptr;
    std::shared_ptr<ThreadGate> m_worker;
};

} // namespace kesu

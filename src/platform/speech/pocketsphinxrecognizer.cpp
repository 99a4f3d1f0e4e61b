#include "platform/speech/pocketsphinxrecognizer.h"

#include "platform/dynamiclibrary.h"
#include "platform/threadgate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>
#include <QStringList>
#include <QThread>

#include <pocketsphinx.h>
#include <sphinxbase/err.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>

namespace kesu {

namespace {

// PocketSphinx and what it brings (sphinxbase, BLAS, LAPACK, Fortran's
// runtime) are loaded by the first dictation: linked into the program, they
// cost every launch milliseconds before it can start.
struct Library
{
    decltype(&err_set_logfp) setLogFile = nullptr;
    decltype(&cmd_ln_init) configInit = nullptr;
    decltype(&cmd_ln_free_r) configFree = nullptr;
    decltype(&ps_args) args = nullptr;
    decltype(&ps_init) init = nullptr;
    decltype(&ps_free) free = nullptr;
    decltype(&ps_start_utt) startUtterance = nullptr;
    decltype(&ps_end_utt) endUtterance = nullptr;
    decltype(&ps_process_raw) processRaw = nullptr;
    decltype(&ps_get_in_speech) inSpeech = nullptr;
    decltype(&ps_get_hyp) hypothesis = nullptr;
};

struct Loaded
{
    std::unique_ptr<Library> library; // none when it could not be loaded
    QString error;                    // why not, naming the library
};

// Loaded once per process for each name and never unloaded, so the functions
// a session holds stay valid. Each catalogue loads on a thread of its own.
const Loaded &loaded(const QByteArray &soname)
{
    static QMutex mutex;
    static std::map<QByteArray, Loaded> libraries;
    const QMutexLocker lock(&mutex);
    const auto known = libraries.find(soname);
    if (known != libraries.end())
        return known->second;
    // Its own dependencies (sphinxbase) answer for it too.
    DynamicLibrary shared(soname.constData());
    auto lib = std::make_unique<Library>();
    shared.bind(lib->setLogFile, "err_set_logfp");
    shared.bind(lib->configInit, "cmd_ln_init");
    shared.bind(lib->configFree, "cmd_ln_free_r");
    shared.bind(lib->args, "ps_args");
    shared.bind(lib->init, "ps_init");
    shared.bind(lib->free, "ps_free");
    shared.bind(lib->startUtterance, "ps_start_utt");
    shared.bind(lib->endUtterance, "ps_end_utt");
    shared.bind(lib->processRaw, "ps_process_raw");
    shared.bind(lib->inSpeech, "ps_get_in_speech");
    shared.bind(lib->hypothesis, "ps_get_hyp");
    Loaded &entry = libraries[soname];
    if (shared.complete())
        entry.library = std::move(lib);
    else
        entry.error = shared.error();
    return entry;
}

// Samples given to the decoder at a time; partial results are read after each.
constexpr qsizetype decodeBlockSamples = 1024;

bool hasContent(const QString &file)
{
    const QFileInfo info(file);
    return info.isFile() && info.size() > 0;
}

// PocketSphinx ends the whole process on some unreadable model files (an
// empty one among them), so a model counts as installed only when every file
// it reads is there and not empty.
bool isAcousticModel(const QString &folder)
{
    for (const char *name : {"mdef", "means", "variances", "transition_matrices", "noisedict"}) {
        if (!hasContent(folder + QLatin1Char('/') + QLatin1String(name)))
            return false;
    }
    return hasContent(folder + QStringLiteral("/sendump")) || hasContent(folder + QStringLiteral("/mixture_weights"));
}

// Locale identifiers such as "fi-FI" or "en_US"; anything else (paths
// included) names no model folder.
std::optional<QString> normalisedLocale(const QString &locale)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z]{2,8}(?:[-_][A-Za-z0-9]{1,8})*$"));
    if (!pattern.match(locale).hasMatch())
        return std::nullopt;
    QString normal = locale;
    normal.replace(QLatin1Char('_'), QLatin1Char('-'));
    return normal;
}

// One recognition: its decoder, loaded once, and the audio of one request.
// Everything but cancelled runs on the worker thread.
class SphinxSession
{
public:
    SphinxSession(SpeechModel model, QString grammar, QByteArray soname)
        : m_model(std::move(model))
        , m_grammar(std::move(grammar))
        , m_soname(std::move(soname))
    {
    }

    ~SphinxSession()
    {
        // The grammar search leaks what an open utterance holds.
        if (m_decoder && m_inUtterance)
            m_lib->endUtterance(m_decoder);
        if (m_decoder)
            m_lib->free(m_decoder);
        if (m_config)
            m_lib->configFree(m_config);
    }

    SphinxSession(const SphinxSession &) = delete;
    SphinxSession &operator=(const SphinxSession &) = delete;

    // False when no decoder can be made; *reason says why when the library is
    // what is missing (PocketSphinx gives none for a model it cannot load).
    bool load(QString *reason)
    {
        if (m_decoder)
            return true;
        const Loaded &shared = loaded(m_soname);
        if (!shared.library) {
            *reason = shared.error;
            return false;
        }
        m_lib = shared.library.get();
        m_lib->setLogFile(nullptr);
        const QByteArray hmm = QFile::encodeName(m_model.acousticModel);
        const QByteArray dict = QFile::encodeName(m_model.dictionary);
        const bool grammar = !m_grammar.isEmpty();
        const QByteArray words = QFile::encodeName(grammar ? m_grammar : m_model.languageModel);
        m_config = m_lib->configInit(nullptr, m_lib->args(), TRUE, "-hmm", hmm.constData(), grammar ? "-jsgf" : "-lm",
                                     words.constData(), "-dict", dict.constData(), nullptr);
        if (!m_config)
            return false;
        m_decoder = m_lib->init(m_config);
        return m_decoder != nullptr;
    }

    void begin(std::shared_ptr<SpeechAudioRequest> request, RecognitionResultHandler handler)
    {
        m_request = std::move(request);
        m_handler = std::move(handler);
        if (cancelled)
            return;
        if (!m_decoder) {
            m_finished = true;
            m_handler(std::nullopt, QStringLiteral("the speech model could not be loaded"));
            return;
        }
        m_inUtterance = m_lib->startUtterance(m_decoder) == 0;
        drain();
    }

    void drain()
    {
        if (cancelled || m_finished || !m_request || !m_decoder)
            return;
        SpeechAudioRequest::Audio audio = m_request->take();
        QByteArray bytes = m_carry + audio.samples;
        const qsizetype usable = bytes.size() & ~qsizetype(1);
        m_carry = bytes.mid(usable);
        const auto *samples = reinterpret_cast<const int16 *>(bytes.constData());
        const qsizetype count = usable / 2;
        for (qsizetype at = 0; at < count; at += decodeBlockSamples) {
            if (cancelled)
                return;
            decode(samples + at, std::min(decodeBlockSamples, count - at));
        }
        if (audio.ended)
            finish(audio.failure);
    }

    std::atomic<bool> cancelled = false;

private:
    void decode(const int16 *samples, qsizetype count)
    {
        if (!m_inUtterance)
            return;
        m_lib->processRaw(m_decoder, samples, size_t(count), FALSE, FALSE);
        const bool inSpeech = m_lib->inSpeech(m_decoder);
        if (inSpeech && !m_speechHeard) {
            m_speechHeard = true;
        } else if (!inSpeech && m_speechHeard) {
            // A pause ends the utterance; its words stay as a segment and the
            // next utterance continues after them.
            endUtterance();
            m_inUtterance = m_lib->startUtterance(m_decoder) == 0;
            publish(wholeText(), false);
            return;
        }
        if (m_speechHeard && m_request->shouldReportPartialResults)
            publish(wholeText(hypothesis()), false);
    }

    void finish(const std::optional<QString> &failure)
    {
        m_finished = true;
        endUtterance();
        if (cancelled)
            return;
        m_published = wholeText();
        m_handler(RecognitionResult{m_published, true}, failure);
    }

    void endUtterance()
    {
        if (!m_inUtterance)
            return;
        m_lib->endUtterance(m_decoder);
        m_inUtterance = false;
        m_speechHeard = false;
        const QString words = hypothesis();
        if (!words.isEmpty())
            m_segments.append(words);
    }

    QString hypothesis() const
    {
        const char *text = m_lib->hypothesis(m_decoder, nullptr);
        return text ? QString::fromUtf8(text).simplified() : QString();
    }

    QString wholeText(const QString &partial = {}) const
    {
        QStringList parts = m_segments;
        if (!partial.isEmpty())
            parts.append(partial);
        return parts.join(QLatin1Char(' '));
    }

    void publish(const QString &text, bool isFinal)
    {
        if (cancelled || text == m_published)
            return;
        m_published = text;
        m_handler(RecognitionResult{text, isFinal}, std::nullopt);
    }

    SpeechModel m_model;
    QString m_grammar;
    QByteArray m_soname;
    const Library *m_lib = nullptr; // set by a load that found the library
    cmd_ln_t *m_config = nullptr;
    ps_decoder_t *m_decoder = nullptr;
    std::shared_ptr<SpeechAudioRequest> m_request;
    RecognitionResultHandler m_handler;
    QByteArray m_carry;
    QStringList m_segments;
    QString m_published;
    bool m_inUtterance = false;
    bool m_speechHeard = false;
    bool m_finished = false;
};

// Lets the last owner on the main thread hand a session back to the worker,
// so its decoder is freed there.
void releaseOnWorker(const std::shared_ptr<ThreadGate> &worker, std::shared_ptr<SphinxSession> session)
{
    if (session)
        worker->post([session = std::move(session)]() mutable { session.reset(); });
}

class SphinxTask : public RecognitionTask
{
public:
    SphinxTask(std::shared_ptr<SphinxSession> session, std::shared_ptr<ThreadGate> worker)
        : m_session(std::move(session))
        , m_worker(std::move(worker))
    {
    }
    ~SphinxTask() override { releaseOnWorker(m_worker, std::move(m_session)); }

    void cancel() override { m_session->cancelled = true; }

private:
    std::shared_ptr<SphinxSession> m_session;
    std::shared_ptr<ThreadGate> m_worker;
};

// The task of a recogniser with nothing to decode with; its error is already
// on its way to the handler.
class FailedTask : public RecognitionTask
{
public:
    void cancel() override {}
};

class SphinxRecognizer : public SpeechRecognizer
{
public:
    SphinxRecognizer(std::optional<SpeechModel> model, QString grammar, QByteArray soname,
                     std::shared_ptr<ThreadGate> worker)
        : m_model(std::move(model))
        , m_grammar(std::move(grammar))
        , m_soname(std::move(soname))
        , m_worker(std::move(worker))
    {
    }
    ~SphinxRecognizer() override { releaseOnWorker(m_worker, std::move(m_session)); }

    void prepare(std::function<void(bool available, const QString &reason)> reply) override
    {
        if (!m_model) {
            // Nothing to load; that there is no model is told by
            // supportsOnDeviceRecognition().
            m_worker->post([reply = std::move(reply)] { reply(true, {}); });
            return;
        }
        releaseOnWorker(m_worker, std::move(m_session));
        m_session = std::make_shared<SphinxSession>(*m_model, m_grammar, m_soname);
        m_worker->post([session = m_session, reply = std::move(reply)] {
            QString reason;
            const bool available = session->load(&reason);
            reply(available, reason);
        });
    }

    bool supportsOnDeviceRecognition() const override { return m_model.has_value(); }

    std::unique_ptr<RecognitionTask> startTask(std::shared_ptr<SpeechAudioRequest> request,
                                               RecognitionResultHandler handler) override
    {
        if (!m_session) {
            m_worker->post([handler = std::move(handler)] {
                handler(std::nullopt, QStringLiteral("no speech model is loaded for this language"));
            });
            return std::make_unique<FailedTask>();
        }
        // One session decodes one request; a new task needs a new prepare().
        std::shared_ptr<SphinxSession> session = std::move(m_session);
        std::weak_ptr<SphinxSession> weak = session;
        std::shared_ptr<ThreadGate> worker = m_worker;
        request->setListener([weak, worker] {
            worker->post([weak] {
                if (std::shared_ptr<SphinxSession> live = weak.lock())
                    live->drain();
            });
        });
        m_worker->post([session, request = std::move(request), handler = std::move(handler)]() mutable {
            session->begin(std::move(request), std::move(handler));
        });
        return std::make_unique<SphinxTask>(std::move(session), m_worker);
    }

private:
    std::optional<SpeechModel> m_model;
    QString m_grammar;
    QByteArray m_soname;
    std::shared_ptr<ThreadGate> m_worker;
    std::shared_ptr<SphinxSession> m_session;
};

} // namespace

PocketSphinxCatalog::Options PocketSphinxCatalog::standardOptions(const QString &userModelFolder)
{
    Options options;
    options.systemModelFolder = QStringLiteral(KESU_EN_US_MODEL_DIR);
    options.userModelFolder = userModelFolder;
    return options;
}

PocketSphinxCatalog::PocketSphinxCatalog(Options options)
    : m_options(std::move(options))
    , m_thread(std::make_unique<QThread>())
    , m_context(new QObject)
{
    if (m_options.library.isEmpty())
        m_options.library = KESU_POCKETSPHINX_SONAME;
    m_thread->setObjectName(QStringLiteral("Kesu.Dictation.decoder"));
    m_context->moveToThread(m_thread.get());
    m_worker = ThreadGate::create(m_context);
}

PocketSphinxCatalog::~PocketSphinxCatalog()
{
    m_worker->close();
    m_thread->quit();
    m_thread->wait();
    // Work still queued is dropped with the context; the thread has ended.
    delete m_context;
}

std::shared_ptr<SpeechRecognizer> PocketSphinxCatalog::recognizer(const QString &locale)
{
    if (!normalisedLocale(locale))
        return nullptr;
    // Without its thread nothing would ever be decoded: no recognizer then,
    // and the next ask tries again.
    if (!m_thread->isRunning() && !startThread(*m_thread))
        return nullptr;
    return std::make_shared<SphinxRecognizer>(model(locale), m_options.grammarFile, m_options.library, m_worker);
}

std::optional<SpeechModel> PocketSphinxCatalog::model(const QString &locale) const
{
    const std::optional<QString> normal = normalisedLocale(locale);
    if (!normal)
        return std::nullopt;
    if (!m_options.userModelFolder.isEmpty()) {
        if (auto found = modelInFolder(m_options.userModelFolder + QLatin1Char('/') + *normal))
            return found;
    }
    if (normal->compare(QLatin1String("en-US"), Qt::CaseInsensitive) == 0 && !m_options.systemModelFolder.isEmpty()) {
        const QString folder = m_options.systemModelFolder;
        SpeechModel model{folder + QStringLiteral("/en-us"), folder + QStringLiteral("/en-us.lm.bin"),
                          folder + QStringLiteral("/cmudict-en-us.dict")};
        if (isAcousticModel(model.acousticModel) && hasContent(model.languageModel) && hasContent(model.dictionary))
            return model;
    }
    return std::nullopt;
}

std::optional<SpeechModel> PocketSphinxCatalog::modelInFolder(const QString &folder)
{
    const QDir dir(folder);
    if (folder.isEmpty() || !dir.exists())
        return std::nullopt;
    QStringList acoustic;
    for (const QString &name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (isAcousticModel(dir.filePath(name)))
            acoustic.append(dir.filePath(name));
    }
    QStringList language;
    QStringList dictionary;
    for (const QFileInfo &file : dir.entryInfoList(QDir::Files)) {
        if (file.size() == 0)
            continue;
        const QString name = file.fileName();
        if (name.endsWith(QLatin1String(".lm.bin")) || name.endsWith(QLatin1String(".lm")) ||
            name.endsWith(QLatin1String(".lm.DMP")))
            language.append(file.filePath());
        else if (name.endsWith(QLatin1String(".dict")))
            dictionary.append(file.filePath());
    }
    if (acoustic.size() != 1 || language.size() != 1 || dictionary.size() != 1)
        return std::nullopt;
    return SpeechModel{acoustic.first(), language.first(), dictionary.first()};
}

} // namespace kesu

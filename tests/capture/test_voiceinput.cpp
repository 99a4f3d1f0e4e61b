/*
 * Checks VoiceInput, a dictation row, over one shared VoiceCapture that runs on FakeDictation
 * backends. Rig holds the engine, the fakes and the settings. Each Host is one row with its own
 * text string, which the row reads and writes through the lambdas it is given. Tests press the
 * row's button and deliver recogniser results through Rig::hear. They then read the button title,
 * symbol, tint, caption, error label and language picker through children found by object name.
 * Several Hosts share one Rig to show that only the owning row records, writes text or shows an
 * error.
 */
#include "capture/voicecapture.h"
#include "capture/voiceinput.h"
#include "platform/settings.h"
#include "testsupport/fakedictation.h"
#include "ui/look.h"
#include "ui/symbolwidgets.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QTest>

#include <memory>

using namespace kesu;
using testsupport::FakeDictation;

namespace {

// Caption of every row that is not recording, including the owner while it is still preparing.
const QString idleCaption = QStringLiteral("On-device dictation · audio is not saved");
// Caption shown only by the row whose dictation is recording.
const QString listeningCaption = QStringLiteral("Listening… Stop before editing or saving.");

// Lets every queued start, answer and result arrive.
void settle()
{
    // Several passes, so a start scheduled by a click, and the answers it posts in turn, all run
    // before a test checks.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
}

// One engine on fakes that know all three offered languages, and the settings.
struct Rig
{
    // Members are built in declaration order, so fakes exists before voice takes its backends.
    FakeDictation fakes;
    VoiceCapture voice{fakes.backends()};
    Settings settings;

    Rig()
    {
        // Registers each offered language with default-built recogniser settings, so a start in
        // any of them finds a recogniser.
        for (const VoiceInput::Language &language : VoiceInput::languages())
            fakes.recognizers->locales.insert(language.identifier, {});
    }

    // Idle means neither preparing nor recording.
    bool idle() const { return !voice.isRecording() && !voice.isPreparing(); }
    // The text a recogniser result carries, delivered to the running task.
    void hear(const QString &text, bool isFinal = false, const std::optional<QString> &error = {})
    {
        // Goes to the newest task, so it reaches an older recording only when no later start has
        // made a task.
        fakes.lastTask().deliver(text, isFinal, error);
        settle();
    }
};

// A host text with its dictation row.
struct Host
{
    // Stands in for the host's text field: the row reads and writes it through the lambdas.
    QString text;
    QPointer<VoiceInput> row; // deleted here unless a parent widget took it

    // The lambdas capture this, so a Host must stay at its address; copying is deleted below.
    Host(Rig &rig, const QString &initial = {}, QWidget *parent = nullptr)
        : text(initial)
        , row(new VoiceInput(
              rig.voice, rig.settings, [this] { return text; }, [this](const QString &t) { text = t; }, parent))
    {
    }
    ~Host()
    {
        // Only a row without a parent is deleted here; a parented row goes with its parent, and a
        // null pointer means it is already gone.
        if (row && !row->parent())
            delete row.data();
    }
    Host(const Host &) = delete;
    Host &operator=(const Host &) = delete;

    // These getters find children by object name, so renaming them in VoiceInput breaks the tests.
    SymbolButton *button() const { return row->findChild<SymbolButton *>(QStringLiteral("dictationButton")); }
    QComboBox *picker() const { return row->findChild<QComboBox *>(QStringLiteral("dictationLanguage")); }
    QString caption() const { return row->findChild<QLabel *>(QStringLiteral("dictationCaption"))->text(); }

    // "title · symbol · enabled or disabled"
    QString buttonState() const
    {
        // Same form as state(), so a whole button state is compared in one string.
        return QStringLiteral("%1 · %2 · %3")
            .arg(button()->text(), button()->property("symbolName").toString(),
                 button()->isEnabled() ? QStringLiteral("enabled") : QStringLiteral("disabled"));
    }
    // Tint is read as the active ButtonText colour of the button's palette.
    QRgb buttonTint() const { return button()->palette().color(QPalette::Active, QPalette::ButtonText).rgba(); }

    // The error line as the user sees it, or nothing when it is hidden.
    std::optional<QString> errorLine() const
    {
        auto *label = row->findChild<QLabel *>(QStringLiteral("dictationError"));
        // Visibility is checked relative to the row, so this works even though the row itself is
        // never shown.
        if (!label->isVisibleTo(row))
            return std::nullopt;
        return label->text();
    }

    void press()
    {
        // settle runs the start the click scheduled and the answers that follow.
        button()->click();
        settle();
    }
};

// Builds the expected buttonState string from a title, a symbol name and the enabled flag.
QString state(const char *title, const char *symbol, bool enabled)
{
    return QStringLiteral("%1 · %2 · %3")
        .arg(QString::fromUtf8(title), QString::fromUtf8(symbol),
             enabled ? QStringLiteral("enabled") : QStringLiteral("disabled"));
}

enum class Failure { microphoneRefused, noRecognizer, recognitionError };

} // namespace

// Lets QTest hold a Failure in a data column of errorShowsOnlyInTheOwningRow.
Q_DECLARE_METATYPE(Failure)

class TestVoiceInput : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the first test, so every row here is built after installLook.
    void initTestCase() { installLook(*qApp); }
    void onlyTheOwningRowRecords();
    void dictationFollowsTheTextItStartedFrom_data();
    void dictationFollowsTheTextItStartedFrom();
    void stopKeepsTheTextAndEndsCleanly();
    void cancelWhilePreparing();
    void errorShowsOnlyInTheOwningRow_data();
    void errorShowsOnlyInTheOwningRow();
    void languagePickerWritesTheSharedSetting();
    void leavingTheScreenStopsOwnedDictation_data();
    void leavingTheScreenStopsOwnedDictation();
    void leavingBeforeTheStartRunsStartsNothing();
};

void TestVoiceInput::onlyTheOwningRowRecords()
{
    Rig rig;
    Host capture(rig, QStringLiteral("Buy milk"));
    Host editor(rig, QStringLiteral("Plan"));

    // Before any press both rows look the same and can start.
    for (Host *host : {&capture, &editor}) {
        QCOMPARE(host->buttonState(), state("Dictate", "mic.fill", true));
        QCOMPARE(host->buttonTint(), Palette::accent().rgba());
        QCOMPARE(host->caption(), idleCaption);
        QVERIFY(host->picker()->isEnabled());
        QCOMPARE(host->button()->accessibleDescription(),
                 QStringLiteral("Turns speech into editable text. Save the entry when you are ready."));
    }

    // After the press, capture's ownerID is the owner the engine records.
    capture.press();
    QVERIFY(rig.voice.isRecording());
    QCOMPARE(rig.voice.owner(), capture.row->ownerID());
    QCOMPARE(capture.buttonState(), state("Stop dictation", "stop.circle.fill", true));
    QCOMPARE(capture.buttonTint(), Palette::error().rgba());
    QCOMPARE(capture.caption(), listeningCaption);
    // While one row records, the other's button is disabled and both pickers are locked.
    QCOMPARE(editor.buttonState(), state("Dictate", "mic.fill", false));
    QCOMPARE(editor.buttonTint(), Palette::accent().rgba());
    QCOMPARE(editor.caption(), idleCaption);
    QVERIFY(!capture.picker()->isEnabled());
    QVERIFY(!editor.picker()->isEnabled());

    // The disabled row cannot stop or take over the recording.
    editor.button()->click();
    settle();
    QVERIFY(rig.voice.isRecording());
    QCOMPARE(rig.voice.owner(), capture.row->ownerID());

    rig.hear(QStringLiteral("and eggs"));
    // The partial follows the row's original text after one space; the other row's text is
    // untouched.
    QCOMPARE(capture.text, QStringLiteral("Buy milk and eggs"));
    QCOMPARE(editor.text, QStringLiteral("Plan"));

    // A recording that ends by itself stays the row's own: the button offers a
    // new start and the other row is free again.
    rig.hear(QStringLiteral("and eggs"), true);
    // A final result leaves the row owning the stopped recording.
    QVERIFY(rig.idle());
    QVERIFY(capture.row->owns());
    QCOMPARE(capture.buttonState(), state("Dictate", "mic.fill", true));
    QCOMPARE(capture.caption(), idleCaption);
    QCOMPARE(editor.buttonState(), state("Dictate", "mic.fill", true));

    // Another row's start takes the engine; the first row no longer writes.
    editor.press();
    QVERIFY(!capture.row->owns());
    QCOMPARE(capture.buttonState(), state("Dictate", "mic.fill", false));
    QCOMPARE(editor.buttonState(), state("Stop dictation", "stop.circle.fill", true));
    // This result reaches the editor's new task, so only the editor's text changes.
    rig.hear(QStringLiteral("ahead"));
    QCOMPARE(editor.text, QStringLiteral("Plan ahead"));
    QCOMPARE(capture.text, QStringLiteral("Buy milk and eggs"));
}

void TestVoiceInput::dictationFollowsTheTextItStartedFrom_data()
{
    QTest::addColumn<QString>("original");
    QTest::addColumn<QStringList>("partials");
    QTest::addColumn<QString>("dictated");

    // dictated is the full text after the final result; the test gets the final result by cutting
    // the base from its front.
    QTest::newRow("after the text, one space between")
        << QStringLiteral("Buy milk") << QStringList{QStringLiteral("and"), QStringLiteral("and eg")}
        << QStringLiteral("Buy milk and eggs");
    QTest::newRow("empty text, no leading space")
        << QString() << QStringList{QStringLiteral("hel")} << QStringLiteral("hello");
    QTest::newRow("non-ASCII kept as heard")
        << QStringLiteral("Äiti:") << QStringList{QStringLiteral("soita")} << QStringLiteral("Äiti: soita huomenna");
}

void TestVoiceInput::dictationFollowsTheTextItStartedFrom()
{
    QFETCH(QString, original);
    QFETCH(QStringList, partials);
    QFETCH(QString, dictated);

    Rig rig;
    Host host(rig, original);
    host.press();
    QVERIFY(rig.voice.isRecording());
    // The original plus one space, or nothing for empty text, so "hel" on empty text gives "hel"
    // rather than " hel".
    const QString base = original.isEmpty() ? QString() : original + QLatin1Char(' ');

    // Each partial rewrites the text from the original, never piling up.
    for (const QString &partial : partials) {
        rig.hear(partial);
        QCOMPARE(host.text, base + partial);
    }
    // For the first row, "Buy milk and eggs" minus the 9-character base "Buy milk " delivers "and
    // eggs" as final.
    rig.hear(dictated.mid(base.size()), true);
    QCOMPARE(host.text, dictated);
    QVERIFY(rig.idle());

    // The next recording starts from the text as it now stands, earlier
    // dictation included; its start (which clears the transcript) leaves it alone.
    host.press();
    QCOMPARE(host.text, dictated);
    rig.hear(QStringLiteral("again"), true);
    // The new base is the whole dictated text plus one space.
    QCOMPARE(host.text, dictated + QStringLiteral(" again"));
}

void TestVoiceInput::stopKeepsTheTextAndEndsCleanly()
{
    Rig rig;
    Host host(rig, QStringLiteral("Buy milk"));
    host.press();
    rig.hear(QStringLiteral("and eggs"));

    // A second press while recording stops the dictation.
    host.press();
    QVERIFY(rig.idle());
    QVERIFY(rig.fakes.log->contains(QStringLiteral("audio stop")));
    // A stop by the user also gives up ownership, unlike a recording that ends by itself.
    QVERIFY(!host.row->owns());
    QCOMPARE(host.text, QStringLiteral("Buy milk and eggs"));
    QCOMPARE(host.buttonState(), state("Dictate", "mic.fill", true));
    QCOMPARE(host.buttonTint(), Palette::accent().rgba());
    QCOMPARE(host.caption(), idleCaption);
    QCOMPARE(host.errorLine(), std::nullopt);
    QVERIFY(host.picker()->isEnabled());

    // A result that was already on its way changes nothing.
    rig.hear(QStringLiteral("and eggs and bread"), true, QStringLiteral("late"));
    // Neither the late text nor its error reaches the row.
    QCOMPARE(host.text, QStringLiteral("Buy milk and eggs"));
    QCOMPARE(host.errorLine(), std::nullopt);
}

void TestVoiceInput::cancelWhilePreparing()
{
    Rig rig;
    // Holding the microphone answer keeps the start in preparation.
    rig.fakes.microphone->holdAnswers = true;
    Host host(rig, QStringLiteral("Buy milk"));
    Host other(rig);

    host.press();
    QVERIFY(rig.voice.isPreparing());
    // While preparing, the owner's button reads Cancel but keeps the microphone symbol, accent
    // tint and idle caption.
    QCOMPARE(host.buttonState(), state("Cancel", "mic.fill", true));
    QCOMPARE(host.buttonTint(), Palette::accent().rgba());
    QCOMPARE(host.caption(), idleCaption);
    QVERIFY(!host.picker()->isEnabled());
    QCOMPARE(other.buttonState(), state("Dictate", "mic.fill", false));

    // Pressing Cancel ends the start and frees the other row.
    host.press();
    QVERIFY(rig.idle());
    QCOMPARE(host.buttonState(), state("Dictate", "mic.fill", true));
    QCOMPARE(other.buttonState(), state("Dictate", "mic.fill", true));

    // The answer that comes later starts nothing and reports nothing.
    rig.fakes.microphone->answer(true);
    settle();
    QVERIFY(rig.idle());
    // No recogniser was asked for, so the held answer did not resume the cancelled start.
    QVERIFY(!rig.fakes.log->join(QLatin1Char('\n')).contains(QStringLiteral("recogniser for")));
    QCOMPARE(rig.voice.error(), std::nullopt);
    QCOMPARE(host.errorLine(), std::nullopt);
    QCOMPARE(host.text, QStringLiteral("Buy milk"));
}

void TestVoiceInput::errorShowsOnlyInTheOwningRow_data()
{
    QTest::addColumn<Failure>("failure");
    QTest::addColumn<QString>("expectedText");
    QTest::addColumn<QString>("error");

    QTest::newRow("microphone refused") << Failure::microphoneRefused << QStringLiteral("Buy milk")
                                        << QStringLiteral("Allow Microphone access for Kesu in System Settings "
                                                          "→ Privacy & Security.");
    QTest::newRow("no model for the language")
        << Failure::noRecognizer << QStringLiteral("Buy milk")
        << QStringLiteral("Speech recognition is unavailable for this language. Try again later.");
    QTest::newRow("recognition fails, text kept")
        << Failure::recognitionError << QStringLiteral("Buy milk and eggs")
        << QStringLiteral("Dictation stopped: The decoder gave up. Your captured text is kept.");
}

void TestVoiceInput::errorShowsOnlyInTheOwningRow()
{
    QFETCH(Failure, failure);
    QFETCH(QString, expectedText);
    QFETCH(QString, error);

    Rig rig;
    // Each failure is set up before the rows exist; the recognition case needs only a failing
    // result after the press.
    if (failure == Failure::microphoneRefused)
        rig.fakes.microphone->granted = false;
    if (failure == Failure::noRecognizer)
        rig.fakes.recognizers->locales.remove(QString(SettingKeys::dictationLanguage.fallback));
    Host host(rig, QStringLiteral("Buy milk"));
    Host other(rig, QStringLiteral("Plan"));

    host.press();
    // A result with an error ends the recording but keeps "and eggs" in the text.
    if (failure == Failure::recognitionError)
        rig.hear(QStringLiteral("and eggs"), false, QStringLiteral("The decoder gave up"));

    // The other failures end during the press's settle, so every case is idle here.
    QVERIFY(rig.idle());
    QCOMPARE(host.errorLine(), error);
    QCOMPARE(host.buttonState(), state("Dictate", "mic.fill", true));
    QCOMPARE(host.caption(), idleCaption);
    QCOMPARE(host.text, expectedText);
    QCOMPARE(other.errorLine(), std::nullopt);
    QCOMPARE(other.text, QStringLiteral("Plan"));

    // The error stays with its row until a start elsewhere takes the engine.
    rig.fakes.microphone->granted = true;
    rig.fakes.recognizers->locales.insert(QString(SettingKeys::dictationLanguage.fallback), {});
    other.press();
    // A start in another row clears the first row's error.
    QCOMPARE(host.errorLine(), std::nullopt);
    QCOMPARE(other.errorLine(), std::nullopt);
}

void TestVoiceInput::languagePickerWritesTheSharedSetting()
{
    Rig rig;
    Host host(rig);
    Host other(rig);

    // Nothing stored: Finnish is shown and used.
    QCOMPARE(host.picker()->currentText(), QStringLiteral("Suomi"));
    QCOMPARE(host.picker()->width(), 100);
    QCOMPARE(host.picker()->accessibleName(), QStringLiteral("Speech language"));
    QStringList labels;
    for (int i = 0; i < host.picker()->count(); ++i)
        labels << host.picker()->itemText(i);
    QCOMPARE(labels, (QStringList{QStringLiteral("Suomi"), QStringLiteral("English"), QStringLiteral("Svenska")}));
    host.press();
    QVERIFY(rig.fakes.log->contains(QStringLiteral("recogniser for fi-FI")));

    // Locked while any row records.
    QTest::keyClick(other.picker(), Qt::Key_Down);
    QCOMPARE(rig.settings.contains(SettingKeys::dictationLanguage.key), false);
    QCOMPARE(other.picker()->currentText(), QStringLiteral("Suomi"));
    // Stops the recording so the pickers unlock.
    host.press();

    // Choosing writes the one shared setting; every row follows it and the
    // next start uses it.
    QTest::keyClick(host.picker(), Qt::Key_Down);
    QTest::keyClick(host.picker(), Qt::Key_Down);
    // Two steps down from Suomi land on Svenska, stored as sv-SE, and the other row's picker shows
    // it at once.
    QCOMPARE(rig.settings.text(SettingKeys::dictationLanguage.key), QStringLiteral("sv-SE"));
    QCOMPARE(other.picker()->currentText(), QStringLiteral("Svenska"));
    rig.fakes.log->clear();
    other.press();
    QVERIFY(rig.fakes.log->contains(QStringLiteral("recogniser for sv-SE")));
    // While the other row records, both pickers are locked again.
    QVERIFY(!host.picker()->isEnabled());
    QVERIFY(!other.picker()->isEnabled());
}

void TestVoiceInput::leavingTheScreenStopsOwnedDictation_data()
{
    QTest::addColumn<bool>("preparing");
    QTest::newRow("recording") << false;
    QTest::newRow("waiting for permission") << true;
}

void TestVoiceInput::leavingTheScreenStopsOwnedDictation()
{
    QFETCH(bool, preparing);

    Rig rig;
    // In the preparing case the speech answer is held, so the owner is still preparing when it
    // leaves.
    rig.fakes.speech->holdAnswers = preparing;
    auto panel = std::make_unique<QWidget>();
    // The owner's row is parented to panel, so deleting panel deletes the row and Host's
    // destructor leaves it alone.
    Host owner(rig, QStringLiteral("Buy milk"), panel.get());
    // An unparented row on the heap, so it can be destroyed partway through the test.
    auto bystander = std::make_unique<Host>(rig);
    panel->show();
    owner.press();
    QVERIFY(!rig.idle());
    QCOMPARE(rig.voice.isPreparing(), preparing);

    // Hiding is not leaving: the panel is only ordered out.
    panel->hide();
    settle();
    QVERIFY(!rig.idle());

    // A row that does not own the recording leaves without touching it.
    bystander.reset();
    QVERIFY(!rig.idle());

    // The owning row goes with its host, and the engine stops at once.
    panel.reset();
    // The null QPointer shows the row was deleted with the panel.
    QVERIFY(owner.row.isNull());
    QVERIFY(rig.idle());
    if (preparing) {
        // The late grant must not resume the start: the microphone is never asked.
        rig.fakes.speech->answer(SpeechAuthorization::grant());
        settle();
        QVERIFY(rig.idle());
        QVERIFY(!rig.fakes.log->contains(QStringLiteral("microphone access")));
    } else {
        QVERIFY(rig.fakes.log->contains(QStringLiteral("audio stop")));
    }
    QCOMPARE(rig.voice.error(), std::nullopt);
    // No result arrived, so the text is still the original.
    QCOMPARE(owner.text, QStringLiteral("Buy milk"));
}

// The click only schedules the start; a row gone by then must not leave a
// recording behind that no row can stop.
void TestVoiceInput::leavingBeforeTheStartRunsStartsNothing()
{
    Rig rig;
    auto host = std::make_unique<Host>(rig, QStringLiteral("Buy milk"));
    // A click without settle: the start is still queued when the row is deleted.
    host->button()->click();
    host.reset();
    settle();
    QVERIFY(rig.idle());
    // Not a single backend call was made.
    QVERIFY(rig.fakes.log->isEmpty());
}

// Builds a QApplication, which the widget rows need.
QTEST_MAIN(TestVoiceInput)
#include "test_voiceinput.moc"

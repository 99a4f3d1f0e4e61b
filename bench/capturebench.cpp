// Prints how long quick capture takes with a long text beside a short one:
// the panel shown over a stored draft, a paste, a key after each, Escape
// writing the draft; and the entry sheet taking the same paste and key.
// Offscreen; run a Release build: ./build/bench/kesu_capture_bench
// `--profile words|unbroken [characters] [keys]` types keys into the panel
// over such a draft for a profiler, and prints nothing (with callgrind,
// `--toggle-collect='*profiledKey*'` counts the keys alone).
#include "benchtiming.h"
#include "capture/captureeditor.h"
#include "capture/capturecoordinator.h"
#include "capture/capturepanel.h"
#include "capture/voicecapture.h"
#include "journal/store.h"
#include "platform/settings.h"
#include "testsupport/fakefilepicker.h"
#include "testsupport/fakeplatform.h"
#include "ui/look.h"
#include "window/sheets/entryeditor.h"

#include <QApplication>
#include <QClipboard>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <memory>

using namespace kesu;

namespace {

// Each timing that takes a median repeats its work this many times; the single measurements (a
// first show, a paste) are taken once.
constexpr int runs = 5;

void row(const QString &what, double ms)
{
    // The label is left-aligned in 66 columns and the time right-aligned in 9, so the rows of
    // every section line up.
    std::printf("%-66s %9.2f ms\n", qPrintable(what), ms);
}

// Until the event loop has nothing left and the widget has painted.
void settle(QWidget *widget)
{
    // Posted events, such as layout requests raised by the last change, are handled first, so the
    // synchronous repaint after them paints the settled widget.
    QCoreApplication::processEvents();
    widget->repaint();
}

// Quick capture on a scratch folder, as the program runs it.
struct Capture
{
    // The members are made in order: the folder before the store that lives in it, and the
    // coordinator last because it holds the store, voice, settings, hot keys and window tracker;
    // as the last member it is also destroyed first, before any of them.
    QTemporaryDir dir;
    Store store{dir.path()};
    std::unique_ptr<Settings> settings;
    VoiceCapture voice;
    testsupport::FakeHotKeyBackend hotKeys;
    testsupport::FakeActiveWindowTracker windows;
    std::unique_ptr<CaptureCoordinator> capture;

    explicit Capture(const QString &draft)
    {
        settings = std::make_unique<Settings>(dir.path() + QStringLiteral("/settings.json"));
        // The draft goes into the settings before the coordinator is made, so it is already stored
        // when the panel is first shown over it.
        settings->setText(SettingKeys::captureDraft, draft);
        // Fifty projects, so the panel is shown with a realistic list of projects beside the text.
        for (int i = 0; i < 50; ++i)
            store.addProject(QStringLiteral("Project %1").arg(i), i, QStringLiteral("folder"),
                             {QStringLiteral("p%1").arg(i)});
        capture = std::make_unique<CaptureCoordinator>(store, voice, *settings, hotKeys, windows);
    }

    CapturePanel *panel() const { return capture->panel(); }
    // The first text view found among the panel's children; this is null until the panel has built
    // one, so it is only used after show().
    CaptureNativeTextView *editor() const { return panel()->findChild<CaptureNativeTextView *>(); }

    void show()
    {
        capture->show();
        // The show may complete through queued events, so the loop turns the event loop until the
        // panel reports itself visible.
        while (!panel()->isVisible())
            QCoreApplication::processEvents();
        settle(panel());
    }
    void hide()
    {
        capture->dismiss();
        QCoreApplication::processEvents();
    }
    void key(QWidget *target)
    {
        QTest::keyClick(target, Qt::Key_A);
        settle(panel());
    }
};

void capturePanel(const QString &label, const QString &draft, const QString &pasted)
{
    std::printf("\nThe capture panel, %s\n", qPrintable(label));
    {
        // A separate capture in its own scope, destroyed before the rest, so the first show
        // measures building the panel from nothing.
        Capture first(draft);
        row(QStringLiteral("first show: built, shown, painted"), bench::millisecondsOf([&] { first.show(); }));
    }
    // This capture is shown and hidden once before timing, so "a later show" leaves out the first
    // build.
    Capture c(draft);
    c.show();
    c.hide();
    // The hide is passed as the second function, so every timed show is paired with a hide.
    row(QStringLiteral("a later show"), bench::medianOf(runs, [&] { c.show(); }, [&] { c.hide(); }));
    c.editor()->moveCursor(QTextCursor::End);
    row(QStringLiteral("a key at the end of the draft"), bench::medianOf(runs, [&] { c.key(c.editor()); }));
    // A key at the start puts the whole draft after the cursor, whereas at the end nothing follows
    // it.
    c.editor()->moveCursor(QTextCursor::Start);
    row(QStringLiteral("a key at its start"), bench::medianOf(runs, [&] { c.key(c.editor()); }));
    // The roles are swapped here: the hide is the timed work, and showing again and typing a key
    // give each Escape a visible panel and a changed draft to write.
    row(QStringLiteral("Escape: hidden, the draft written"),
        bench::medianOf(runs, [&] { c.hide(); }, [&] {
            c.show();
            c.key(c.editor());
        }));

    // The 4,000,000-character case passes no paste and stops here.
    if (pasted.isEmpty())
        return;
    // An empty draft, so the pasted text is all the editor holds.
    Capture p(QString{});
    p.show();
    QApplication::clipboard()->setText(pasted);
    // The English locale puts group separators in the count, so 1000000 prints as "1,000,000"
    // whatever the machine's locale.
    row(QStringLiteral("a paste of %1 characters").arg(QLocale(QLocale::English).toString(pasted.size())),
        bench::millisecondsOf([&] {
            p.editor()->paste();
            settle(p.panel());
        }));
    row(QStringLiteral("a key after it"), bench::medianOf(runs, [&] { p.key(p.editor()); }));
}

void entrySheet(const QString &label, const QString &pasted)
{
    std::printf("\nThe entry sheet, %s\n", qPrintable(label));
    QTemporaryDir dir;
    Store store(dir.path());
    Settings settings;
    VoiceCapture voice;
    FakeFilePicker picker;
    EntryEditor sheet(store, voice, settings, picker, std::nullopt, std::nullopt, Kind::note, std::nullopt,
                      store.now(), false);
    sheet.show();
    settle(&sheet);
    QApplication::clipboard()->setText(pasted);
    row(QStringLiteral("a paste of %1 characters").arg(QLocale(QLocale::English).toString(pasted.size())),
        bench::millisecondsOf([&] {
            sheet.textArea()->paste();
            settle(&sheet);
        }));
    row(QStringLiteral("a key after it"), bench::medianOf(runs, [&] {
            QTest::keyClick(sheet.textArea(), Qt::Key_A);
            settle(&sheet);
        }));
}

// Kept out of line so that a profiler sees a frame of this name around each key, which is what the
// callgrind toggle matches.
[[gnu::noinline]] void profiledKey(Capture &c)
{
    c.key(c.editor());
}

QString wordsOf(qsizetype length)
{
    const QString sentence = QStringLiteral("plant roses by the south fence ");
    // One more repeat than fits, then cut to length; for 1,000,000 the 31-character sentence is
    // repeated 32,259 times (1,000,029 characters) and the tail is dropped, and for 0 one copy is
    // cut to nothing.
    return sentence.repeated(length / sentence.size() + 1).left(length);
}

// The offscreen platform says so of every window it cannot dress.
void quietOffscreen(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    // Only messages beginning with this prefix are dropped; every other message, whatever its
    // type, still goes to standard error.
    if (!message.startsWith(QLatin1String("This plugin does not support")))
        std::fprintf(stderr, "%s\n", qPrintable(message));
    // With the default handler replaced, a fatal message still ends the program here.
    if (type == QtFatalMsg)
        std::abort();
}

} // namespace

int main(int argc, char *argv[])
{
    // Offscreen only if no platform was chosen, so a visible run can still be asked for through
    // the variable; it has to be set before the QApplication picks its platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Installed before the QApplication exists, so the messages from creating the platform are
    // filtered too.
    qInstallMessageHandler(quietOffscreen);
    QApplication app(argc, argv);
    installLook(app);

    const QStringList args = app.arguments();
    // Profiling needs a mode after the flag; the count of characters defaults to 1,000,000 and the
    // count of keys to 200.
    if (args.size() > 2 && args.at(1) == QLatin1String("--profile")) {
        const qsizetype length = args.size() > 3 ? args.at(3).toLongLong() : 1'000'000;
        const int keys = args.size() > 4 ? args.at(4).toInt() : 200;
        // Only "words" gives a text with spaces; any other mode gives one unbroken run of 'y'.
        Capture c(args.at(2) == QLatin1String("words") ? wordsOf(length) : QString(length, u'y'));
        c.show();
        // Keys are typed at the end of the draft, the same place as "a key at the end of the
        // draft" above.
        c.editor()->moveCursor(QTextCursor::End);
        for (int i = 0; i < keys; ++i)
            profiledKey(c);
        return 0;
    }

    const QString million(1'000'000, u'y');
    const QString words = wordsOf(1'000'000);
    capturePanel(QStringLiteral("a short draft"), QStringLiteral("plant roses by the fence"),
                 QStringLiteral("by the south fence"));
    capturePanel(QStringLiteral("a draft of 1,000,000 characters without a break"), million, million);
    capturePanel(QStringLiteral("a draft of 1,000,000 characters in words"), words, words);
    capturePanel(QStringLiteral("a draft of 4,000,000 characters (the most kept)"), QString(4'000'000, u'x'), {});
    entrySheet(QStringLiteral("a short text"), QStringLiteral("plant roses by the fence"));
    entrySheet(QStringLiteral("1,000,000 characters without a break"), million);
    return 0;
}

// A look at the dictation row by eye: renders it idle, recording and after a
// failure to PNG files, off screen, on fake dictation.
//   voiceinput_look [folder]   (default /tmp)
#include "capture/voicecapture.h"
#include "capture/voiceinput.h"
#include "platform/settings.h"
#include "testsupport/fakedictation.h"
#include "ui/look.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QTextStream>
#include <QVBoxLayout>

using namespace kesu;

namespace {

// Runs twenty rounds of event handling so queued signals, layout and repaints from the last step
// take effect before a grab; it waits for nothing in particular.
void settle()
{
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
}

// Settles, shrinks the card to its content and writes a grab of it to
// folder/voiceinput-<state>.png, for example /tmp/voiceinput-idle.png, printing the path or a
// failure line.
bool save(QWidget &card, const QString &folder, const QString &state)
{
    settle();
    card.adjustSize();
    const QString path = QDir(folder).filePath(QStringLiteral("voiceinput-%1.png").arg(state));
    const bool saved = card.grab().save(path);
    QTextStream(stdout) << (saved ? path : QStringLiteral("could not write ") + path) << Qt::endl;
    return saved;
}

} // namespace

int main(int argc, char *argv[])
{
    // Set before QApplication is built, since the platform is chosen then; grabs then need no
    // display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    installLook(app);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp");

    testsupport::FakeDictation fakes;
    // Gives the fake recognizers an entry for the language the settings fall back to.
    fakes.recognizers->locales.insert(QString(SettingKeys::dictationLanguage.fallback), {});
    VoiceCapture voice(fakes.backends());
    Settings settings;
    QString text = QStringLiteral("Buy milk");

    QWidget card;
    card.setFixedWidth(540);
    card.setAutoFillBackground(true);
    QPalette background = card.palette();
    background.setColor(QPalette::Window, Qt::white);
    card.setPalette(background);
    auto *layout = new QVBoxLayout(&card);
    layout->setContentsMargins(18, 14, 18, 14);
    // The getter and setter share text by reference; text outlives the row, which the card owns.
    auto *row = new VoiceInput(
        voice, settings, [&] { return text; }, [&](const QString &t) { text = t; }, &card);
    layout->addWidget(row);
    card.show();

    bool ok = save(card, folder, QStringLiteral("idle"));

    auto *button = row->findChild<QAbstractButton *>(QStringLiteral("dictationButton"));
    button->click();
    settle();
    fakes.lastTask().deliver(QStringLiteral("and eggs"), false);
    // save runs before && ok, so every state is written even after one fails.
    ok = save(card, folder, QStringLiteral("recording")) && ok;

    fakes.lastTask().deliver(std::nullopt, false, QStringLiteral("The audio input ended"));
    ok = save(card, folder, QStringLiteral("error")) && ok;

    // The microphone's answer is withheld, so the grab shows the row while it is preparing.
    fakes.microphone->holdAnswers = true;
    button->click();
    ok = save(card, folder, QStringLiteral("preparing")) && ok;
    // Exits 0 only when all four images were written.
    return ok ? 0 : 1;
}

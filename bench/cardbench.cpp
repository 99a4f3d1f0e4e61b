// Prints how long entry cards take to build and paint, to redraw after a
// tick, to paint a 12-megapixel picture, and how long attaching one takes;
// and a card of one long run of letters without a space, at growing lengths.
// Run a Release build: ./build-release/bench/kesu_card_bench
#include "journal/store.h"
#include "platform/qt/qtimageconverter.h"
#include "ui/look.h"
#include "ui/plainlabel.h"
#include "ui/textlines.h"
#include "window/cards/entrycard.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace kesu;

namespace {

// Nanosecond resolution divided by a million, so runs shorter than a millisecond still show their
// fractions.
double millis(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed() / 1e6;
}

// Something like a photograph: smooth light with grain, so that neither
// JPEG nor PNG has an unfairly easy time.
QImage photo(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    auto *random = QRandomGenerator::global();
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // Grain from 0 to 23 is added to all three channels of a pixel, so it lightens or
            // darkens it without shifting its hue.
            const int grain = int(random->bounded(24));
            // The mask wraps values above 255: at the right edge red is about 254, and with a
            // grain of 23 that gives 277 & 0xff = 21, a dark speck. Blue stays at or below 127 +
            // 60 + 23 = 210 and never wraps.
            line[x] = qRgb((x * 255 / width + grain) & 0xff, (y * 255 / height + grain) & 0xff,
                           ((x + y) * 128 / (width + height) + 60 + grain) & 0xff);
        }
    }
    return image;
}

void paint(QWidget &widget)
{
    // The image is sized in device pixels with the same ratio, so render() paints at the
    // resolution the screen would use.
    QImage target(widget.size() * widget.devicePixelRatioF(), QImage::Format_ARGB32_Premultiplied);
    target.setDevicePixelRatio(widget.devicePixelRatioF());
    target.fill(Qt::transparent);
    widget.render(&target);
}

double median(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    // The element at size / 2 after sorting: the middle of three runs, or the upper of the two
    // middle values for an even count. At least one sample is needed, since at() throws on an
    // empty vector.
    return samples.at(samples.size() / 2);
}

// A card of the text beside an ordinary one in a scrolling page, as the day
// shows them: built, laid out and its first screen painted; then a screen
// in its middle painted; then the pointer over it, which makes its text
// selectable and so laid out again by the label's own document. Each run
// has a text of its own, as nothing laid out before is to be reused.
void longCard(Store &store, const Entry &ordinary, int length)
{
    std::vector<double> built, middle, hovered, capped;
    qsizetype lines = 0;
    for (int run = 0; run < 3; ++run) {
        Entry e = ordinary;
        e.id = QUuid::createUuid();
        // The letter is 'a', 'b' and then 'c', so no run lays out the same text as the run before
        // it.
        e.text = QString(length, QChar(u'a' + run));
        // The window is local to the iteration, so each run builds a fresh page, and destroying
        // the window takes both cards with it.
        QScrollArea window;
        window.resize(840, 800);
        window.setWidgetResizable(true);
        auto *page = new QWidget;
        auto *column = new QVBoxLayout(page);
        EntryCard *card = nullptr;
        built.push_back(millis([&] {
            card = new EntryCard(store, e, true, page);
            column->addWidget(card);
            column->addWidget(new EntryCard(store, ordinary, true, page));
            column->addStretch();
            window.setWidget(page);
            window.show();
            // Painting before the window is exposed would not measure a real first screen, so this
            // waits for the platform to expose it.
            while (!window.windowHandle() || !window.windowHandle()->isExposed())
                QCoreApplication::processEvents();
            // Layout requests posted while the page was built are delivered now, inside the
            // timing.
            QCoreApplication::sendPostedEvents();
            paint(*window.viewport());
        }));
        // Only the count from the last run is kept for the printed line; every run gets the same
        // length.
        lines = card->textLabel()->shownLines().size();
        QScrollBar *bar = window.verticalScrollBar();
        middle.push_back(millis([&] {
            // Scrolls so that the vertical middle of the text label sits at the top of the
            // viewport.
            bar->setValue(card->y() + card->textLabel()->y() + card->textLabel()->height() / 2);
            QCoreApplication::sendPostedEvents();
            paint(*window.viewport());
        }));
        hovered.push_back(millis([&] {
            QEvent enter(QEvent::Enter);
            // The Enter event is sent directly to the label, standing in for a pointer that moves
            // over it.
            QCoreApplication::sendEvent(card->textLabel(), &enter);
            paint(*window.viewport());
        }));
        // Letters from 'k' onward, unlike the letters used for the cards, so this layout reuses
        // nothing the cards laid out.
        const QString excerpt(length, QChar(u'k' + run));
        // A width of 600 and at most six lines, which is the "six lines of such a text" in the
        // printed row.
        capped.push_back(millis([&] { TextLines::layout(excerpt, textFont(TextStyle::body), 600, 6); }));
    }
    std::printf("a card of %d letters without a space (%d lines): built, laid out and first screen painted %.0f ms; "
                "a screen in its middle %.1f ms; under the pointer %.0f ms; six lines of such a text %.1f ms\n",
                length, int(lines), median(built), median(middle), median(hovered), median(capped));
}

// Opens the one change path, so 1,000 entries cost one save, not 1,000.
class BenchStore : public Store
{
public:
    using Store::Store;
    void append(const QList<Entry> &entries)
    {
        // One change call wraps the whole append, so the lists are written once for all the
        // entries.
        change([&](Lists &lists) {
            lists.entries.append(entries);
            return true;
        });
    }
};

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    installLook(app);
    QTemporaryDir dir;
    BenchStore store(dir.path());
    QtImageConverter converter;
    store.setImageConverter(&converter);
    QList<QUuid> projects;
    for (int i = 0; i < 8; ++i)
        projects << *store.addProject(QStringLiteral("Project %1").arg(i), i, QStringLiteral("leaf"));

    const Kind kinds[] = {Kind::note, Kind::task, Kind::idea, Kind::experiment, Kind::done};
    QList<Entry> entries;
    {
        for (int i = 0; i < 1000; ++i) {
            Entry e;
            e.id = QUuid::createUuid();
            e.text = QStringLiteral("Entry %1: a thought of a line or two about the garden, the roses and what to "
                                    "try next with the beds by the fence")
                         .arg(i);
            // Kinds cycle through the five in order; about two entries in three get a project,
            // every seventh a link and every eleventh a parent ID that names no entry in the list.
            e.kind = kinds[i % 5];
            // One hour apart, so the 1,000 entries cover about 41 days.
            e.date = 800000000 + i * 3600;
            if (i % 3)
                e.projectID = projects.at(i % projects.size());
            if (i % 7 == 0)
                e.link = QStringLiteral("https://example.org/page/%1").arg(i);
            if (i % 11 == 0)
                e.parentID = QUuid::createUuid();
            entries << e;
        }
    }
    store.append(entries);
    // The store's own copy is read back, so each card is built from the entry as the store keeps
    // it.
    entries = store.entries();

    // The cards in a scrolling page, shown as the window shows them.
    QScrollArea window;
    window.resize(840, 800);
    window.setWidgetResizable(true);
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    QList<EntryCard *> cards;
    const double build = millis([&] {
        for (const Entry &e : std::as_const(entries)) {
            auto *card = new EntryCard(store, e, true, page);
            column->addWidget(card);
            cards << card;
        }
        window.setWidget(page);
        window.show();
        while (!window.windowHandle() || !window.windowHandle()->isExposed())
            QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents();
    });
    QScrollBar *bar = window.verticalScrollBar();
    const double scroll = millis([&] {
        // Scrolls down one viewport height at a time and repaints each screen, through to the last
        // position of the bar.
        for (int at = 0; at <= bar->maximum(); at += window.viewport()->height()) {
            bar->setValue(at);
            window.viewport()->repaint();
        }
    });
    std::printf("1,000 cards: built, laid out and shown with the first screen painted %.0f ms; scrolled "
                "through all (%d px, a screen at a time) %.0f ms\n",
                build, page->height(), scroll);

    // Back at the top, so the card used for the tick is on screen and its repaint is a real one.
    bar->setValue(0);
    window.viewport()->repaint();
    EntryCard *task = cards.at(1);
    double save = 0, state = 0, layout = 0;
    const double tick = millis([&] {
        // The tick is split into stages: the toggle and its save, passing the stored entry back to
        // the card, delivering the posted layout, and a repaint; paint is whatever the first three
        // leave of the total.
        save = millis([&] { task->toggleCompleted(); });
        state = millis([&] {
            // The card is given the entry as stored after the toggle, found by its ID.
            for (const Entry &e : store.entries()) {
                if (e.id == task->entry().id)
                    task->setEntry(e);
            }
        });
        layout = millis([&] { QCoreApplication::sendPostedEvents(); });
        task->repaint();
    });
    std::printf("one tick: %.1f ms in all: the journal's save %.1f ms, the card's state %.1f ms, layout %.1f ms, "
                "paint %.1f ms\n",
                tick, save, state, layout, tick - save - state - layout);

    {
        std::vector<double> ordinary;
        for (int run = 0; run < 3; ++run) {
            Entry e = entries.at(2);
            // One to three dots are appended, so each run lays out a text it has not laid out
            // before.
            e.text += QString(run + 1, QLatin1Char('.'));
            EntryCard card(store, e, true);
            ordinary.push_back(millis([&] {
                // The card is sized to the height it asks for at 800 pixels before it is painted.
                card.resize(800, card.heightForWidth(800));
                paint(card);
            }));
        }
        std::printf("an ordinary card: laid out and painted %.1f ms\n", median(ordinary));
        for (const int length : {10'000, 100'000, 1'000'000})
            longCard(store, entries.at(2), length);
    }

    // 4000 by 3000 is the 12 megapixels of the printed rows; quality 90 is passed to the JPEG
    // encoder.
    const QImage big = photo(4000, 3000);
    const QString jpeg = dir.filePath(QStringLiteral("big.jpg"));
    big.save(jpeg, "JPEG", 90);
    {
        QFile file(jpeg);
        // The bytes are read once, so both timings below start from memory and not from disk.
        file.open(QIODevice::ReadOnly);
        const QByteArray bytes = file.readAll();
        QImage decoded;
        const double decode = millis([&] { decoded = QImage::fromData(bytes); });
        QString description;
        std::optional<QByteArray> png;
        // The converter is timed on its own, apart from the store's work around it when attaching.
        const double convert = millis([&] { png = converter.pngData(bytes, QStringLiteral("big.jpg"), &description); });
        std::printf("12-MP JPEG (%lld KiB): decoded %.0f ms; decoded and made PNG (%lld KiB) %.0f ms\n",
                    qint64(bytes.size() / 1024), decode, qint64(png ? png->size() / 1024 : 0), convert);
    }
    std::optional<QString> attached;
    // attachImageFile returns the stored name, or nothing when it fails; a failure ends the run
    // with status 1 because the picture cards below need that name.
    const double attach = millis([&] { attached = store.attachImageFile(jpeg); });
    std::printf("12-MP JPEG attached (decoded, stored as PNG): %.0f ms%s\n", attach, attached ? "" : " (failed)");
    if (!attached)
        return 1;

    Entry pictured = entries.first();
    pictured.imageName = *attached;
    EntryCard card(store, pictured, false);
    card.resize(700, 300);
    // The same card is painted twice and then a second card of the same picture once; comparing
    // the three shows how much of the first paint is repeated.
    const double first = millis([&] { paint(card); });
    const double second = millis([&] { paint(card); });
    EntryCard another(store, pictured, false);
    another.resize(700, 300);
    const double otherCard = millis([&] { paint(another); });
    std::printf("12-MP picture's card painted: first %.0f ms, again %.1f ms, a new card of it %.1f ms "
                "(decoded %dx%d)\n",
                first, second, otherCard, card.imageButton()->decoded().width(),
                card.imageButton()->decoded().height());
    return 0;
}

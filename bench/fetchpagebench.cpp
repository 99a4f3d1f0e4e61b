// The Fetch page over a busy inbox, on the offscreen platform:
//   QT_QPA_PLATFORM=offscreen kesu_fetchpage_bench [records] [pending]
// (default 10,000 records of which 500 pending). Prints the median of each
// step: the two lists alone, the cards' dates, the page's first build (the
// first batch of cards, then every card over the following turns), and the
// refresh after a delivery, a dismissal and with "Earlier fetches" open.
#include "benchtiming.h"
#include "fetch/fetchlists.h"
#include "fetch/fetchservice.h"
#include "fetch/view/fetchview.h"
#include "journal/store.h"
#include "platform/settings.h"
#include "platform/urlopener.h"
#include "testsupport/fakecredentialstore.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace kesu;

namespace {

// A UrlOpener whose open reports success without opening anything, so the page can be built and
// refreshed with no browser involved.
class NoOpener : public UrlOpener
{
public:
    bool open(const QUrl &) override { return true; }
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // std::atoi gives 0 for text that is not a number. With 0 pending, every equals records, and n
    // / every < 0 never holds, so no record is pending.
    const int records = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int pending = argc > 2 ? std::atoi(argv[2]) : 500;

    QTemporaryDir dir;
    Store store(dir.path());
    QList<FetchedIdea> ideas;
    ideas.reserve(records);
    // This is the spacing between pending records. With 10,000 and 500, every is 20, so records 0,
    // 20, …, 9980 are pending. If pending exceeds records, records / pending is 0, every becomes
    // 1, and every record is pending.
    const int every = std::max(1, records / std::max(1, pending));
    for (int n = 0; n < records; ++n) {
        FetchedIdea idea;
        // The id is n in hexadecimal, padded with '0' to 64 characters (255 gives 62 zeros then
        // "ff"), so each record's id differs.
        idea.id = QStringLiteral("%1").arg(n, 64, 16, QLatin1Char('0'));
        idea.source = n % 3 ? QStringLiteral("chatgpt") : QStringLiteral("claude-code");
        idea.sourceURL = QStringLiteral("https://chatgpt.com/c/%1").arg(n);
        idea.title = QStringLiteral("Conversation %1").arg(n);
        idea.text = QStringLiteral("Excerpt %1: a few sentences of a conversation about the garden, long enough to "
                                   "wrap over two lines of a card at the window's usual width.")
                        .arg(n);
        // Capture times rise by one second per record, from the same base the card-date step below
        // formats.
        idea.capturedAt = 7e8 + n;
        idea.role = n % 3 ? QStringLiteral("user") : QStringLiteral("report");
        // The test n / every < pending caps the pending records at the requested count. The others
        // alternate, odd indexes accepted and even ones dismissed.
        idea.state = (n % every == 0 && n / every < pending)
                         ? QStringLiteral("pending")
                         : (n % 2 ? QStringLiteral("accepted") : QStringLiteral("dismissed"));
        ideas << idea;
    }
    QFile file(dir.filePath(QStringLiteral("fetched-ideas.json")));
    // The inbox file is written into the store's folder before the service is constructed. The
    // counts printed below show what the service took from it.
    if (!file.open(QIODevice::WriteOnly) || file.write(*encodeInbox(ideas)) < 0)
        return 1;
    file.close();

    Settings settings;
    settings.setFlag(QStringLiteral("fetchEnabled"), true);
    settings.setTexts(QStringLiteral("fetchSources"), {QStringLiteral("chatgpt")});
    FakeCredentialStore credentials;
    FetchService service(store, settings, credentials, false);
    NoOpener opener;
    std::printf("inbox: %lld records, %lld pending\n", qlonglong(service.ideas().size()),
                qlonglong(FetchLists::pendingCount(service.ideas())));

    // volatile keeps the two sizes from being discarded, so both lists are really computed in each
    // of the 21 runs.
    const double lists = bench::medianOf(21, [&] {
        volatile auto a = FetchLists::pending(service.ideas()).size();
        volatile auto b = FetchLists::earlier(service.ideas()).size();
        (void)a;
        (void)b;
    });
    std::printf("both lists:                      %8.2f ms\n", lists);

    const double dates = bench::medianOf(5, [&] {
        for (int i = 0; i < pending; ++i) {
            volatile auto t = FetchLists::dateText(7e8 + i).size();
            (void)t;
        }
    });
    std::printf("%d card dates:                  %8.2f ms\n", pending, dates);

    std::unique_ptr<FetchView> page;
    // The page is deleted by the second callable, and the events that add more cards are never
    // processed here. So this figure covers construction and the first batch of cards only.
    const double build = bench::medianOf(
        5,
        [&] {
            page = std::make_unique<FetchView>(service, store, opener);
            page->resize(900, 800);
        },
        [&] { page.reset(); });
    std::printf("page built, first cards:         %8.2f ms\n", build);
    const double whole = bench::medianOf(
        3,
        [&] {
            page = std::make_unique<FetchView>(service, store, opener);
            page->resize(900, 800);
            // The event loop is spun until the page holds as many cards as there are pending
            // records, since the rest arrive over later turns.
            while (page->cards().size() < FetchLists::pendingCount(service.ideas()))
                QCoreApplication::processEvents();
        },
        [&] { page.reset(); });
    std::printf("page built, every card:          %8.2f ms\n", whole);
    // The page from the last round is kept. It is shown and filled with every card so that the
    // refreshes below start from a complete page.
    page->show();
    QCoreApplication::processEvents();
    while (page->cards().size() < FetchLists::pendingCount(service.ideas()))
        QCoreApplication::processEvents();

    // The counter gives each delivered payload a different text from the ones before it.
    int delivery = 0;
    const double delivered = bench::medianOf(
        9, [&] { page->refreshNow(); },
        [&] {
            FetchPayload p;
            p.source = QStringLiteral("chatgpt");
            p.url = QStringLiteral("https://chatgpt.com/c/bench");
            p.title = QStringLiteral("bench");
            p.messages = {{QStringLiteral("user"), QStringLiteral("a delivered thought number %1").arg(++delivery)}};
            service.receive(p);
        });
    std::printf("refresh after a delivery:        %8.2f ms\n", delivered);

    const double dismissed = bench::medianOf(
        9, [&] { page->refreshNow(); }, [&] { service.dismiss(FetchLists::pending(service.ideas()).first()); });
    std::printf("refresh after a dismissal:       %8.2f ms\n", dismissed);

    // With "Earlier fetches" open, the same dismissals are repeated, and the refresh also has the
    // earlier list to show.
    page->setShowHistory(true);
    const double history = bench::medianOf(
        9, [&] { page->refreshNow(); }, [&] { service.dismiss(FetchLists::pending(service.ideas()).first()); });
    std::printf("same, Earlier fetches open:      %8.2f ms\n", history);
    return 0;
}

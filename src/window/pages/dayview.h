#pragma once

#include "journal/records.h"
#include "window/pagekit/windowpage.h"

#include <QPointer>

#include <array>
#include <memory>

class QBoxLayout;
class QPushButton;

namespace kesu {

class CardStack;
class DogMark;
class FetchedBanner;
class PlainLabel;
class SymbolLabel;

// The window's page for "Your day", "History" and any unknown section: the
// banner of fetched excerpts, the empty-day block, the day's threads, what
// was planned and what unfolded, the next thread day and the summary. It is
// made once and changes in place: each list keeps the cards of the entries
// it still shows.
class DayView : public WindowPage
{
    Q_OBJECT

public:
    DayView(WindowState &state, PageHost &host, QWidget *parent = nullptr);

    void refresh() override;
    void setCompact(bool compact) override;

private:
    // The parts a refresh changes.
    struct Parts
    {
        QWidget *empty = nullptr;
        QPointer<DogMark> fox;
        SymbolLabel *threadsTitle = nullptr;
        PlainLabel *threadsDate = nullptr;
        PlainLabel *noThread = nullptr;
        CardStack *threads = nullptr;
        std::array<PlainLabel *, 2> hints{};
        std::array<CardStack *, 2> stacks{};
        PlainLabel *nextDate = nullptr;
        CardStack *nextThreads = nullptr;
        QWidget *summary = nullptr;
        PlainLabel *counts = nullptr;
        QList<Entry> reflections;
        QList<std::pair<PlainLabel *, QPushButton *>> reflectionRows;
        QPushButton *meaningful = nullptr;
    };

    void build();
    // One column of the page: a title, its add button composing the kind, a
    // hint when empty, then the cards.
    QWidget *column(const QString &title, Kind kind, QWidget *parent);
    void showReflections(const QList<Entry> &reflections);
    void updateBanner();

    std::unique_ptr<Parts> m_parts;

    bool m_compact = false;
    QPointer<QBoxLayout> m_columns;
    QPointer<FetchedBanner> m_banner;
    bool m_bannerQueued = false;
};

} // namespace kesu

#pragma once

#include "journal/records.h"

#include <QAbstractButton>
#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class QMenu;
class QVBoxLayout;

namespace kesu {

class PlainLabel;
class SymbolView;
class Store;
class UrlOpener;

// A borderless button of a card: a symbol, optionally followed by one line
// of text that is cut short when room runs out. Painted by hand, as a page
// holds hundreds of them. Its symbol stays readable as "symbolName".
class CardButton : public QAbstractButton
{
    Q_OBJECT
    Q_PROPERTY(QString symbolName READ symbolName)

public:
    CardButton(const QString &symbol, int symbolSize, QWidget *parent = nullptr);

    QString symbolName() const { return m_symbol; }
    void setSymbolName(const QString &name);
    void setColor(const QColor &color);
    // Empty for a symbol alone, which its owner names by what it does.
    void setLabel(const QString &text, const QFont &font = {});

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbol;
    int m_symbolSize;
    QColor m_color;
    QString m_label;
};

// An entry's picture as a button: as wide as fits, at most 180 high, read
// from its file only when first painted.
class CardImage : public QAbstractButton
{
    Q_OBJECT

public:
    explicit CardImage(QWidget *parent = nullptr);

    // False (and nothing to show) when the file is no readable picture.
    bool setFile(const QString &path);
    QString path() const { return m_path; }
    // The picture as last painted, scaled; null before the first paint.
    QImage decoded() const { return m_decoded; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {1, 1}; }

    static constexpr int maxHeight = 180;

Q_SIGNALS:
    // The header promised a picture that would not decode.
    void unreadable();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_path;
    QString m_stamp;
    QSize m_natural;
    QImage m_decoded;
    QPixmap m_shown;
};

// One journal entry in a list: its type icon (a task's tick), text, type and
// project, optional date, journey, link and picture, and a menu of every
// action on it. The card changes the journal only through Store::update;
// sheets and the task board are the window's, asked for through edit(),
// follow(), thread() and makeTask().
// It keeps a copy of the entry and shows it until setEntry() gives another.
class EntryCard : public QWidget
{
    Q_OBJECT

public:
    EntryCard(Store &store, const Entry &entry, bool showDate, QWidget *parent = nullptr);

    // What the card's height depends on besides its width, read from its
    // entry without making the card.
    struct Shape
    {
        int chars = 0;
        int paragraphs = 1;
        // The width of the type line's project name; 0 for none.
        int project = 0;
        quint8 kind = 0;
        bool date = false;
        bool journey = false;
        bool link = false;
        bool image = false;
    };
    // `projectAdvance`: what projectAdvance() answers for the entry's project, 0 for none.
    static Shape shapeOf(const Entry &entry, int projectAdvance, bool showDate);
    static int projectAdvance(const QString &name);
    // The card's height at this width as guessed from its shape: cheap
    // enough for a hundred thousand at once, corrected once the card is made.
    static int estimatedHeight(const Shape &shape, int width);

    const Entry &entry() const { return m_entry; }
    // Shows another state of the entry in place.
    void setEntry(const Entry &entry);
    bool showDate() const { return m_showDate; }

    // Opens links and pictures; the desktop by default. Must outlive the card.
    void setUrlOpener(UrlOpener &opener) { m_opener = &opener; }

    // The action menu as the entry and the projects stand now, made afresh.
    QMenu *makeMenu(QWidget *parent);

    // The actions, as the buttons and the menu run them.
    void toggleCompleted();
    void moveToTomorrow();
    void moveToToday();
    void moveToProject(const std::optional<QUuid> &projectID);
    void toggleArchived();
    // Asks the window for the project's board with a card made from this entry.
    void requestTask(const QUuid &projectID);

    // The tick, shown for tasks only.
    CardButton *iconButton() const { return m_icon; }
    // The picture of the type, shown for every other kind.
    SymbolView *typeIcon() const { return m_typeIcon; }
    CardButton *menuButton() const { return m_menuButton; }
    PlainLabel *textLabel() const { return m_text; }
    PlainLabel *typeLabel() const { return m_type; }
    PlainLabel *projectLabel() const { return m_project; }
    // The optional rows; none while the entry has never needed them.
    PlainLabel *dateLabel() const { return m_date; }
    CardButton *journeyButton() const { return m_journey; }
    CardButton *linkButton() const { return m_link; }
    CardImage *imageButton() const { return m_image; }

Q_SIGNALS:
    void edit();
    void follow();
    void thread();
    void makeTask(const QUuid &projectID);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showEntry();
    void showTypeLine();
    void showLink();
    void showImage();
    void openMenu();
    bool change(const std::function<void(Entry &)> &edit);
    // The store's clock, as every date the journal is given comes from it.
    QDateTime now() const;
    UrlOpener &opener() const;

    Store &m_store;
    Entry m_entry;
    bool m_showDate;
    UrlOpener *m_opener = nullptr;
    std::optional<QUrl> m_linkUrl;

    QVBoxLayout *m_rows = nullptr;
    QVBoxLayout *m_textBlock = nullptr;
    CardButton *m_icon = nullptr;
    SymbolView *m_typeIcon = nullptr;
    PlainLabel *m_text = nullptr;
    PlainLabel *m_type = nullptr;
    PlainLabel *m_project = nullptr;
    PlainLabel *m_date = nullptr;
    CardButton *m_menuButton = nullptr;
    CardButton *m_journey = nullptr;
    CardButton *m_link = nullptr;
    CardImage *m_image = nullptr;
};

} // namespace kesu

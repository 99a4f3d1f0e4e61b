/*
 * Builds and places modal sheets: a page-coloured column of fixed size, a picker of capture kinds,
 * a Cancel and confirm row, and placement centred over the parent's window. Placement is a filter
 * owned by the sheet, watching both sheet and window, that recentres on show, resize, the window's
 * moves and the sheet's first framed move.
 */
#include "ui/sheetparts.h"

#include "journal/records.h"
#include "ui/fieldname.h"
#include "ui/look.h"

#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace kesu {

QVBoxLayout *sheetColumn(QDialog &sheet, int padding)
{
    QPalette pal = sheet.palette();
    pal.setColor(QPalette::Window, Palette::page());
    pal.setColor(QPalette::WindowText, Palette::ink());
    sheet.setPalette(pal);
    sheet.setAutoFillBackground(true);

    auto *column = new QVBoxLayout(&sheet);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(18);
    // The sheet takes its layout's size hint, following its contents, and cannot be resized by
    // hand.
    column->setSizeConstraint(QLayout::SetFixedSize);
    return column;
}

namespace {

class SheetPlacement : public QObject
{
public:
    SheetPlacement(QDialog &sheet, QWidget &window)
        : QObject(&sheet)
        , m_sheet(sheet)
        , m_window(&window)
    {
        sheet.installEventFilter(this);
        window.installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        bool changed = type == QEvent::Show || type == QEvent::Resize || (type == QEvent::Move && watched == m_window);
        // The sheet's own moves are the window manager's last word, but for
        // the one that frames it: only then is its whole size known.
        if (type == QEvent::Move && watched == &m_sheet && !m_framed && framed(m_sheet)) {
            m_framed = true;
            changed = true;
        }
        if (changed && m_window && m_sheet.isVisible())
            place();
        return false;
    }

private:
    void place()
    {
        const QRect over = m_window->frameGeometry();
        QSize size = m_sheet.frameGeometry().size();
        // A sheet wider than its room starts at the window's edge: 500 in 400 starts at x, not 50
        // before it.
        const auto centred = [](int start, int room, int length) { return start + std::max(0, (room - length) / 2); };
        if (framed(m_sheet)) {
            m_sheet.move(centred(over.x(), over.width(), size.width()), centred(over.y(), over.height(), size.height()));
            return;
        }
        // Until the window manager frames the sheet, take its frame to be
        // like the window's, placed around the sheet where it is put.
        const QPoint border = m_window->geometry().topLeft() - over.topLeft();
        // Example: a window framed at 820×630 around 800×600 adds 20×30, so a 400×300 sheet is
        // centred as 420×330, then shifted by border, the client's offset within the frame.
        size += over.size() - m_window->size();
        m_sheet.move(QPoint(centred(over.x(), over.width(), size.width()), centred(over.y(), over.height(), size.height())) +
                     border);
    }

    static bool framed(const QWidget &w) { return w.frameGeometry() != w.geometry(); }

    QDialog &m_sheet;
    QPointer<QWidget> m_window;
    bool m_framed = false;
};

} // namespace

void placeOverWindow(QDialog &sheet)
{
    if (QWidget *parent = sheet.parentWidget())
        new SheetPlacement(sheet, *parent->window());
}

QComboBox *kindPicker(QWidget *parent)
{
    auto *picker = new QComboBox(parent);
    picker->setObjectName(QStringLiteral("typePicker"));
    nameField(picker, QStringLiteral("Type"));
    // Each item's data is the kind's raw value, for callers to read back.
    for (const Kind kind : captureKinds)
        picker->addItem(displayName(kind), rawValue(kind));
    return picker;
}

SheetButtons addSheetButtons(QDialog &sheet, QBoxLayout *column, const QString &confirm, ButtonStyle confirmStyle,
                             const QColor &cancelTint)
{
    const auto button = [&sheet](const QString &text, const QString &name) {
        auto *b = new QPushButton(escapeMnemonic(text), &sheet);
        b->setObjectName(name);
        b->setAccessibleName(text);
        return b;
    };
    const SheetButtons buttons{button(QStringLiteral("Cancel"), QStringLiteral("cancel")),
                               button(confirm, QStringLiteral("confirm"))};
    styleButton(buttons.cancel, ButtonStyle::bordered, cancelTint);
    styleButton(buttons.confirm, confirmStyle, Palette::accent());
    // Only Cancel is connected; confirm is returned for the caller to wire.
    QObject::connect(buttons.cancel, &QPushButton::clicked, &sheet, &QDialog::reject);

    auto *row = new QHBoxLayout;
    row->addWidget(buttons.cancel);
    // The stretch keeps Cancel at the left and confirm at the right.
    row->addStretch(1);
    row->addWidget(buttons.confirm);
    column->addLayout(row);
    return buttons;
}

} // namespace kesu

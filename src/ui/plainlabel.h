#pragma once

#include "ui/textlines.h"

#include <QFont>
#include <QHash>
#include <QLabel>
#include <QStaticText>

#include <optional>
#include <vector>

namespace kesu {

// A label for text that may come from the user: never read as rich text.
// Wrapped, it also breaks a word too long for its width (a link, a path)
// instead of growing past its box.
class PlainLabel : public QLabel
{
    Q_OBJECT

public:
    explicit PlainLabel(const QString &text = {}, QWidget *parent = nullptr);
    PlainLabel(const QString &text, const QFont &font, const QColor &color, QWidget *parent = nullptr);

    void setTextColor(const QColor &color);
    // Wrapped text stops after this many lines, the last ending in "…"; 0 for no limit.
    void setMaximumLines(int lines);
    int maximumLines() const { return m_maximumLines; }
    // The lines as drawn at the label's current width (wrapped labels only).
    QStringList shownLines() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int heightForWidth(int width) const override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QRect textRect() const;
    int extraWidth() const;
    int extraHeight() const;
    int leastTextWidth() const;
    // Layouts asked of one label by nested layouts, kept while its text, font
    // and line limit stay: shaping the text again for each ask is what costs.
    const TextLines &laidOut(int width) const;
    void forgetLaidOutIfChanged() const;

    int m_maximumLines = 0;
    mutable QString m_laidOutText;
    mutable QFont m_laidOutFont;
    mutable int m_laidOutLines = -1;
    mutable QHash<int, TextLines> m_laidOut;
    mutable int m_leastWidth = -1;
    // Whether the text document of a selectable label was laid out anew
    // since it was last wrapped as the lines, and the text it was wrapped for.
    bool m_documentStale = true;
    QString m_documentText;
    // The lines last painted, each shaped once when first painted: a page
    // shown again repaints every label, and drawing a line from its text
    // shapes it anew.
    mutable QStringList m_paintedLines;
    mutable QFont m_paintedFont;
    mutable std::vector<std::optional<QStaticText>> m_paintedStatics;
};

} // namespace kesu

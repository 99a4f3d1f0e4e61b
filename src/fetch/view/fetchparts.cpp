/*
 * Makes the two widgets that the Fetch page's panels share: secondary-coloured captions and
 * buttons styled through styleButton.
 */
#include "fetch/view/fetchparts.h"

#include "ui/plainlabel.h"

#include <QPushButton>

namespace kesu::FetchParts {

PlainLabel *caption(const QString &text, QWidget *parent, bool wrap)
{
    auto *label = new PlainLabel(text, textFont(TextStyle::caption), Palette::secondary(), parent);
    label->setWordWrap(wrap);
    return label;
}

QPushButton *pushButton(const QString &text, ButtonStyle style, const QColor &tint, QWidget *parent)
{
    // The visible label goes through escapeMnemonic, while the accessible name keeps the raw text.
    auto *button = new QPushButton(escapeMnemonic(text), parent);
    button->setAccessibleName(text);
    styleButton(button, style, tint);
    button->setFocusPolicy(Qt::StrongFocus);
    return button;
}

} // namespace kesu::FetchParts

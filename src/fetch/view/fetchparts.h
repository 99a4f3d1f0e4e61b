#pragma once

#include "ui/widgets.h"

#include <QString>

class QPushButton;
class QWidget;

namespace kesu {

class PlainLabel;

// The small pieces the Fetch page's setup panel and its cards both make.
namespace FetchParts {

// Secondary text in the caption style, wrapped unless told otherwise.
PlainLabel *caption(const QString &text, QWidget *parent, bool wrap = true);

// A button in the shared look that takes the focus by Tab and by click,
// heard by its text.
QPushButton *pushButton(const QString &text, ButtonStyle style, const QColor &tint, QWidget *parent);

} // namespace FetchParts

} // namespace kesu

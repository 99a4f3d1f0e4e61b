/*
 * Builds the content of the settings window: a profile name, a two-part capture shortcut, a
 * companion toggle and the weekend rule for new threads. Each control writes its Settings value as
 * soon as it changes. A shortcut change also makes the capture coordinator register the shortcut
 * again. The coordinator's shortcut error and the weekend flag come back in through signals, to
 * the error label and the rule text. The window's width is fixed, and fitHeight sets its height
 * again whenever the layout changes.
 */
#include "capture/shortcutsettings.h"

#include "capture/capturecoordinator.h"
#include "platform/settings.h"
#include "ui/accessibility.h"
#include "ui/fieldname.h"
#include "ui/look.h"
#include "ui/plainlabel.h"
#include "ui/widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace kesu {

namespace {

PlainLabel *label(const QString &text, const QFont &font, QWidget *parent)
{
    // Main labels use the primary ink and wrap, so long text grows in height at the fixed width
    // rather than widening the window.
    auto *l = new PlainLabel(text, font, Palette::ink(), parent);
    l->setWordWrap(true);
    return l;
}

PlainLabel *secondary(const QString &text, TextStyle style, QWidget *parent)
{
    auto *l = new PlainLabel(text, textFont(style), Palette::secondary(), parent);
    l->setWordWrap(true);
    return l;
}

// A picker that shows `labels` for the stored `values` row by row; a stored
// value outside the rows shows as no selection rather than as a wrong one.
QComboBox *picker(const QStringList &values, const QStringList &labels, const QString &stored, QWidget *parent)
{
    auto *box = new QComboBox(parent);
    box->addItems(labels);
    // indexOf returns -1 for an unknown value, and setCurrentIndex(-1) clears the selection. The
    // values and labels must be listed in the same row order.
    box->setCurrentIndex(int(values.indexOf(stored)));
    return box;
}

} // namespace

ShortcutSettings::ShortcutSettings(CaptureCoordinator &capture, Settings &settings, QWidget *parent)
    : QWidget(parent)
    , m_capture(capture)
    , m_settings(settings)
{
    setAccessibleRole(this, QAccessible::Window);
    setWindowTitle(QStringLiteral("Settings"));
    // Fixed at 510px: 450 for the rows plus the 30px margin on each side.
    setFixedWidth(450 + 2 * 30);

    auto *form = new QVBoxLayout(this);
    form->setContentsMargins(30, 30, 30, 30);

    form->addWidget(label(QStringLiteral("Make room for a thought."), serifFont(25), this));
    form->addWidget(label(QStringLiteral("Your profile"), textFont(TextStyle::headline), this));

    m_name = new QLineEdit(settings.text(SettingKeys::profileName), this);
    m_name->setObjectName(QStringLiteral("profileName"));
    m_name->setPlaceholderText(QStringLiteral("Your name"));
    m_name->setAccessibleName(QStringLiteral("Your name"));
    // textEdited fires only for the user's own edits, so the initial text set by the constructor
    // writes nothing back.
    connect(m_name, &QLineEdit::textEdited, this,
            [this](const QString &text) { m_settings.setText(SettingKeys::profileName, text); });
    form->addWidget(m_name);
    form->addWidget(secondary(QStringLiteral("Shown in your Kesu sidebar."), TextStyle::caption, this));
    form->addWidget(new Divider(this));

    auto *shortcutRow = new QHBoxLayout;
    PlainLabel *shortcutTitle = label(QStringLiteral("Shortcut"), textFont(TextStyle::body), this);
    shortcutRow->addWidget(shortcutTitle);
    m_modifier = picker(CaptureCoordinator::modifiers, CaptureCoordinator::modifierLabels(),
                        settings.text(SettingKeys::shortcutModifier), this);
    // The buddy lets the Shortcut label hand its focus to the modifier picker.
    shortcutTitle->setBuddy(m_modifier);
    m_modifier->setObjectName(QStringLiteral("shortcutModifier"));
    nameField(m_modifier, QStringLiteral("Shortcut"));
    m_key = picker(CaptureCoordinator::keys, CaptureCoordinator::keys, settings.text(SettingKeys::shortcutKey), this);
    m_key->setObjectName(QStringLiteral("shortcutKey"));
    nameField(m_key, QStringLiteral("Key"));
    m_key->setFixedWidth(80);
    shortcutRow->addWidget(m_modifier);
    shortcutRow->addWidget(m_key);
    shortcutRow->addStretch();
    form->addLayout(shortcutRow);

    // Only a real change of the stored value re-registers; choosing the row
    // that is already stored does nothing.
    const auto choose = [this](const TextSetting &setting, const QString &value) {
        if (m_settings.text(setting) == value)
            return;
        m_settings.setText(setting, value);
        m_capture.registerShortcut();
    };
    connect(m_modifier, &QComboBox::activated, this, [this, choose](int row) {
        // QList::value gives an empty string for a row out of range, so a bad row stores an empty
        // value instead of reading past the list.
        choose(SettingKeys::shortcutModifier, CaptureCoordinator::modifiers.value(row));
    });
    connect(m_key, &QComboBox::activated, this,
            [this, choose](int row) { choose(SettingKeys::shortcutKey, CaptureCoordinator::keys.value(row)); });

    form->addWidget(secondary(QStringLiteral("Two keys. Opens quick capture from any app while Kesu is "
                                             "running. No Accessibility permission is required."),
                              TextStyle::callout, this));
    m_error = new PlainLabel(QString(), textFont(TextStyle::callout), Palette::error(), this);
    m_error->setWordWrap(true);
    m_error->setObjectName(QStringLiteral("shortcutError"));
    form->addWidget(m_error);

    m_showFox = new QCheckBox(QStringLiteral("Show the dog companion"), this);
    m_showFox->setObjectName(QStringLiteral("showFox"));
    m_showFox->setChecked(settings.flag(SettingKeys::showFox));
    connect(m_showFox, &QCheckBox::toggled, this, [this](bool on) { m_settings.setFlag(SettingKeys::showFox, on); });
    form->addWidget(m_showFox);
    form->addWidget(new Divider(this));

    form->addWidget(label(QStringLiteral("Leave a thread"), textFont(TextStyle::headline), this));
    m_weekends = new QCheckBox(QStringLiteral("Include weekends · all 7 days"), this);
    m_weekends->setObjectName(QStringLiteral("threadIncludeWeekends"));
    m_weekends->setChecked(settings.flag(SettingKeys::threadIncludeWeekends));
    connect(m_weekends, &QCheckBox::toggled, this,
            [this](bool on) { m_settings.setFlag(SettingKeys::threadIncludeWeekends, on); });
    form->addWidget(m_weekends);
    m_threadRule = secondary(QString(), TextStyle::callout, this);
    m_threadRule->setObjectName(QStringLiteral("threadRule"));
    form->addWidget(m_threadRule);
    form->addWidget(secondary(QStringLiteral("Existing threads keep their dates."), TextStyle::caption, this));
    form->addStretch();

    connect(&capture, &CaptureCoordinator::shortcutErrorChanged, this, &ShortcutSettings::showError);
    // Only the weekend key updates the rule text; other keys are ignored here.
    connect(&settings, &Settings::changed, this, [this](const QString &key) {
        if (key == SettingKeys::threadIncludeWeekends.key)
            showThreadRule();
    });
    // The initial calls fill the error and rule labels before the first height fit, so the height
    // includes their wrapped text.
    showError();
    showThreadRule();
    fitHeight();
}

bool ShortcutSettings::event(QEvent *event)
{
    // The base handler runs first so the layout has taken in the change before its height is
    // measured.
    const bool handled = QWidget::event(event);
    // The layout has just taken in a line that came, went or rewrapped.
    if (event->type() == QEvent::LayoutRequest)
        fitHeight();
    return handled;
}

void ShortcutSettings::fitHeight()
{
    // As high as the rows need at the window's fixed width, and no higher:
    // wrapped lines would otherwise ask for their height at their narrowest.
    setFixedHeight(layout()->totalHeightForWidth(width()));
}

void ShortcutSettings::keyPressEvent(QKeyEvent *event)
{
    // Every choice is already stored, so closing loses nothing. A field that
    // uses Escape itself (an open list) never passes it on.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ShortcutSettings::showError()
{
    showAnnounced(m_error, m_capture.shortcutError());
}

void ShortcutSettings::showThreadRule()
{
    const bool weekends = m_settings.flag(SettingKeys::threadIncludeWeekends);
    // The text follows the stored flag, which may change from any place that writes the setting,
    // through Settings::changed.
    m_threadRule->setText(
        weekends ? QStringLiteral("New threads default to the next calendar day, including Saturday and Sunday.")
                 : QStringLiteral("New threads default to the next weekday, Monday–Friday."));
}

} // namespace kesu

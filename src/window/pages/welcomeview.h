#pragma once

#include "window/model/guidetexts.h"

#include <QList>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>

class QLabel;
class QToolButton;
class QAbstractButton;
class QVBoxLayout;

namespace kesu {

class GuideSection;
class SegmentedPicker;
class DisclosureButton;
class Settings;

// The guide: what Kesu is for, first steps and four sections that open and
// close, in English or Finnish by its own setting "guideLanguage". It reads
// no journal data; every button calls an action the window hands it.
class WelcomeView : public QWidget
{
    Q_OBJECT

public:
    // Without onTasks the task-board section has no button.
    WelcomeView(Settings &settings, QString shortcut, std::function<void()> onCapture, std::function<void()> onProject,
                std::function<void()> onFetch, std::function<void()> onFinish,
                std::optional<std::function<void()>> onTasks = std::nullopt, QWidget *parent = nullptr);
    ~WelcomeView() override;

    // The capture shortcut's label, joined into two texts as given.
    void setShortcut(const QString &shortcut);
    QString shortcut() const { return m_shortcut; }
    GuideLanguage language() const { return m_language; }

    // The four sections in page order: typing, Fetch, task boards, data.
    QList<GuideSection *> sections() const;
    // The sections opened and closed as on a new guide: typing alone open.
    void startAfresh();

private:
    void readLanguage();
    void retranslate();
    // Shows the text in the current language now and at every change.
    QLabel *label(const GuideText &text, const QFont &font, const QColor &color, bool wraps = true);
    QLabel *label(std::function<QString()> text, const QFont &font, const QColor &color, bool wraps = true);
    QAbstractButton *button(const GuideText &text, bool prominent, const std::function<void()> &action,
                            const QString &symbol = {});
    QWidget *card(const GuideCard &card);
    QWidget *step(const QString &number, std::function<QString()> title, std::function<QString()> detail);
    QWidget *step(const QString &number, const GuideStep &texts);
    QWidget *syntax(const GuideSyntax &row);
    GuideSection *section(const GuideText &title, int spacing, int spaceAbove);

    QWidget *header();
    QWidget *hero();
    QWidget *cards();
    QWidget *stepsBox();
    GuideSection *typingSection();
    GuideSection *fetchSection();
    GuideSection *tasksSection();
    GuideSection *dataSection();
    QWidget *footer();

    QString text(const GuideText &text) const { return text.in(m_language); }

    Settings &m_settings;
    QString m_shortcut;
    std::function<void()> m_onCapture;
    std::function<void()> m_onProject;
    std::function<void()> m_onFetch;
    std::function<void()> m_onFinish;
    std::optional<std::function<void()>> m_onTasks;
    GuideLanguage m_language = GuideLanguage::english;

    QList<std::function<void()>> m_texts;
    SegmentedPicker *m_languagePicker = nullptr;
    std::array<GuideSection *, 4> m_sections = {};
};

// A section that expands and collapses under its title.
class GuideSection : public QWidget
{
    Q_OBJECT

public:
    GuideSection(int spacing, int spaceAbove, QWidget *parent = nullptr);

    void setTitle(const QString &title);
    QString title() const;
    bool isExpanded() const;
    void setExpanded(bool expanded);
    QAbstractButton *toggle() const;
    QVBoxLayout *content() const { return m_content; }

private:
    DisclosureButton *m_toggle;
    QWidget *m_body;
    QVBoxLayout *m_content;
};

} // namespace kesu

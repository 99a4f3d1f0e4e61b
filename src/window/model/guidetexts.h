#pragma once

#include <QString>
#include <QStringList>

#include <array>

namespace kesu {

// The guide speaks its own language, apart from the rest of the interface:
// Finnish for the stored value "fi" exactly, English for anything else.
enum class GuideLanguage { english, finnish };

GuideLanguage guideLanguageFrom(const QString &stored);
QString guideLanguageValue(GuideLanguage language);

// One text of the guide in both languages.
struct GuideText
{
    const char16_t *english;
    const char16_t *finnish;

    QString in(GuideLanguage language) const
    {
        return QString::fromUtf16(language == GuideLanguage::finnish ? finnish : english);
    }
};

struct GuideCard
{
    const char16_t *icon;
    GuideText title;
    GuideText text;
};

struct GuideStep
{
    GuideText title;
    GuideText detail;
};

struct GuideSyntax
{
    const char16_t *code;
    GuideText label;
};

// Every text of the guide, in the order the page shows them.
namespace guide {

extern const GuideText header;
extern const GuideText heroTitle;
extern const GuideText heroIntro;
extern const std::array<GuideCard, 3> cards;

extern const GuideText stepsHeading;
// The first step's title ends with the shortcut: see quickCaptureTitle.
extern const GuideText stepsCaptureDetail;
extern const std::array<GuideStep, 2> laterSteps;
extern const GuideText tryCapture;
extern const GuideText createProject;

extern const GuideText typingTitle;
extern const GuideText typingIntro;
extern const GuideStep typingShortcut;
extern const GuideText typingWriteTitle;
// The second step's detail holds the shortcut: see pressShortcutDetail.
extern const GuideText exampleText;
extern const std::array<GuideText, 3> legend;
extern const GuideStep typingCheck;
extern const GuideText typeTableHeading;
extern const std::array<GuideSyntax, 6> typeRows;
extern const GuideText typingClosing;

extern const GuideText fetchTitle;
extern const GuideText fetchIntro;
extern const std::array<GuideStep, 3> fetchSteps;
extern const GuideText openFetch;

extern const GuideText tasksTitle;
extern const std::array<GuideText, 2> tasksTexts;
extern const GuideText openTasks;

extern const GuideText dataTitle;
extern const std::array<GuideText, 2> dataTexts;
extern const GuideText testBuild;

extern const GuideText footer;
extern const GuideText goToDay;

// The name of the setup guide that comes with the browser extension.
inline constexpr char16_t extensionSetupFile[] = u"README.md";

} // namespace guide

// "Open quick capture with Alt+F", the label joined as given.
QString quickCaptureTitle(GuideLanguage language, const QString &shortcut);
// "Press Alt+F. Type the project shortcut, …"
QString pressShortcutDetail(GuideLanguage language, const QString &shortcut);
// The example line of quick capture: "qv -i add a new tree".
QString exampleLine(GuideLanguage language);
// Which chat sites the extension works on, given their host names in the
// order ChatGPT, Claude, Grok.
QString browserNote(GuideLanguage language, const QStringList &hosts);

} // namespace kesu

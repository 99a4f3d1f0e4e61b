#pragma once

#include <QString>

namespace kesu {

// A value in the user's settings store: its key, its type, and what it reads
// as while the store holds no value of that type under the key.
struct FlagSetting
{
    QLatin1String key;
    bool fallback;
};
struct TextSetting
{
    QLatin1String key;
    QLatin1String fallback;
};
// Numbers and lists read as none while absent.
struct NumberSetting
{
    QLatin1String key;
};
struct TextsSetting
{
    QLatin1String key;
};

// Everything Kesu keeps in the settings store. The keys are the stored
// format: another run, and an older one, reads them by these names.
namespace SettingKeys {

// The user: the sidebar's name, the mascot mark, the rule for a thread's next day.
inline constexpr TextSetting profileName{QLatin1String("profileName"), QLatin1String("")};
inline constexpr FlagSetting showFox{QLatin1String("showFox"), true};
inline constexpr FlagSetting threadIncludeWeekends{QLatin1String("threadIncludeWeekends"), false};

// The global shortcut, as the settings window names it ("Option", "F").
inline constexpr TextSetting shortcutKey{QLatin1String("shortcutKey"), QLatin1String("F")};
inline constexpr TextSetting shortcutModifier{QLatin1String("shortcutModifier"), QLatin1String("Option")};

// The floating capture: its draft, the project chosen by hand (a UUID text,
// the empty text for Unsorted), its look and its frame.
inline constexpr TextSetting captureDraft{QLatin1String("captureDraft"), QLatin1String("")};
inline constexpr TextSetting captureProject{QLatin1String("captureProject"), QLatin1String("")};
inline constexpr FlagSetting captureManualProject{QLatin1String("captureManualProject"), false};
inline constexpr FlagSetting captureGlass{QLatin1String("captureGlass"), false};
inline constexpr NumberSetting captureX{QLatin1String("captureX")};
inline constexpr NumberSetting captureY{QLatin1String("captureY")};
inline constexpr NumberSetting captureWidth{QLatin1String("captureWidth")};
inline constexpr NumberSetting captureHeight{QLatin1String("captureHeight")};
// A capture on its way into the journal: the draft it was made from, and the
// UUID text of the entry it becomes. Present only while the journal is being
// written, or after a crash in the middle of that.
inline constexpr TextSetting captureSavingDraft{QLatin1String("captureSavingDraft"), QLatin1String("")};
inline constexpr TextSetting captureSavingEntry{QLatin1String("captureSavingEntry"), QLatin1String("")};

// Dictation's language, a locale identifier.
inline constexpr TextSetting dictationLanguage{QLatin1String("dictationLanguage"), QLatin1String("fi-FI")};

// The window: whether the guide has been shown once, and the guide's own language.
inline constexpr FlagSetting hasSeenWelcome{QLatin1String("hasSeenWelcome"), false};
inline constexpr TextSetting guideLanguage{QLatin1String("guideLanguage"), QLatin1String("en")};

// Fetch: whether the receiver runs, the sources it takes. The pairing token
// under fetchPairingToken is only read, to move it to the credential store.
inline constexpr FlagSetting fetchEnabled{QLatin1String("fetchEnabled"), false};
inline constexpr TextsSetting fetchSources{QLatin1String("fetchSources")};
inline constexpr QLatin1String fetchPairingToken("fetchPairingToken");

} // namespace SettingKeys

} // namespace kesu

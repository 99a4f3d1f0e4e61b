/*
 * Supplies the bilingual text of the introductory guide: each GuideText pairs an English string
 * with a Finnish one, and the guide namespace holds the fixed headings, cards, steps and tables in
 * both. The stored language setting maps to GuideLanguage through guideLanguageFrom and back
 * through guideLanguageValue. The free functions pick one side of a pair with in(language) and
 * splice run-time values, such as a keyboard shortcut or a host list, into localised sentences.
 */
#include "window/model/guidetexts.h"

namespace kesu {

// Only the exact text "fi" selects Finnish; any other stored value, whether empty, "FI" or
// "fi-FI", falls back to English, so an unknown or absent setting still yields a language.
GuideLanguage guideLanguageFrom(const QString &stored)
{
    return stored == QLatin1String("fi") ? GuideLanguage::finnish : GuideLanguage::english;
}

// The inverse of guideLanguageFrom: Finnish writes "fi" and English "en", and reading either back
// gives the same language, "en" being English by the fallback.
QString guideLanguageValue(GuideLanguage language)
{
    return language == GuideLanguage::finnish ? QStringLiteral("fi") : QStringLiteral("en");
}

namespace guide {

// Every pair below is English first, Finnish second, and a new entry needs both sides; the u""
// literals are UTF-16, so Finnish letters and typographic quotes go in as written.
const GuideText header = {u"A quick introduction", u"Lyhyt esittely"};
// The \n breaks the title into two lines in both languages; a rewording should keep the break on
// each side.
const GuideText heroTitle = {u"Meet Kesu.\nA home for what unfolds.",
                             u"Tässä on Kesu.\nKoti sille, mitä päivästä syntyy."};
const GuideText heroIntro = {
    u"Plans change. Good ideas arrive uninvited. Kesu keeps your thoughts, experiments and progress together, so you "
    u"can return to making things.",
    u"Suunnitelmat muuttuvat ja hyvät ideat syntyvät yllättäen. Kesu pitää ajatukset, kokeilut ja etenemisen "
    u"tallessa, jotta voit keskittyä tekemiseen."};

// Three cards, each a name that is the same in both languages followed by a title pair and a body
// pair; the third title is one word in both. Adding a card means raising the 3 too.
const std::array<GuideCard, 3> cards = {{
    {u"pencil.tip",
     {u"Catch a thought", u"Ajatus talteen"},
     {u"Write or dictate before the idea slips away.", u"Kirjoita tai sanele ennen kuin ajatus unohtuu."}},
    {u"leaf",
     {u"Give it a home", u"Anna sille koti"},
     {u"Keep ideas, experiments and next steps in one project.",
      u"Kokoa ideat, kokeilut ja seuraavat askeleet samaan projektiin."}},
    {u"tray.and.arrow.down",
     {u"Fetch", u"Fetch"},
     {u"Let Kesu bring back excerpts from the work you choose.",
      u"Anna Kesun noutaa otteita vain valitsemastasi työstä."}},
}};

// stepsCaptureDetail keeps the button name Dictate untranslated inside the Finnish text.
const GuideText stepsHeading = {u"Start small. One thought is enough.", u"Aloita pienestä. Yksi ajatus riittää."};
const GuideText stepsCaptureDetail = {
    u"Type immediately, or press Dictate and speak. Enter saves. Escape closes the panel and keeps your draft.",
    u"Kirjoita suoraan tai paina Dictate ja puhu. Enter tallentaa. Escape sulkee paneelin ja säilyttää luonnoksen."};
// Two further steps, each a title pair then a body pair; the first uses the sample project
// Quorvelle with shortcut qv, the same sample as typingShortcut, the legend, exampleLine and
// typingClosing, so renaming the sample means changing all of them.
const std::array<GuideStep, 2> laterSteps = {{
    {{u"Create a project when you need one", u"Luo projekti, kun tarvitset sellaisen"},
     {u"Add a name and optional shortcut, such as Quorvelle → qv. Type qv in quick capture; a unique project "
      u"activates automatically. Tab cycles ambiguous matches. You can also leave a thought unsorted.",
      u"Anna nimi ja halutessasi lyhenne, esimerkiksi Quorvelle → qv. Kirjoita pikakirjaukseen qv; yksiselitteinen "
      u"projekti aktivoituu automaattisesti. Tab vaihtaa usean osuman välillä. Ajatuksen voi myös jättää "
      u"järjestämättä."}},
    {{u"Return to the thread", u"Palaa ajatuksen äärelle"},
     {u"Add a next step to an idea, leave a Continue from here note, or look back in Your week. An idea does not "
      u"have to become a task.",
      u"Lisää idealle jatkoaskel, jätä Jatka tästä -merkintä tai katso viikkonäkymästä, mitä syntyi. Jokaisen idean "
      u"ei tarvitse muuttua tehtäväksi."}},
}};
// Button labels that close the steps section.
const GuideText tryCapture = {u"Try quick capture", u"Kokeile pikakirjausta"};
const GuideText createProject = {u"Create a project", u"Luo projekti"};

// The typing walkthrough runs in this order: give a project a shortcut, write a line, read the
// legend, then check and save.
const GuideText typingTitle = {u"Save to a project by typing", u"Tallenna projektiin kirjoittamalla"};
const GuideText typingIntro = {
    u"You can always write normally and choose a project and type with the buttons. These optional shortcuts let "
    u"you do the same without the mouse.",
    u"Voit aina kirjoittaa tavallisesti ja valita projektin sekä merkinnän tyypin painikkeista. Näillä "
    u"vapaaehtoisilla pikamerkinnöillä teet saman ilman hiirtä."};
// Keeps the labels New project, Shortcuts & other names and Edit project & shortcuts… in English
// in both languages.
const GuideStep typingShortcut = {
    {u"Give your project a shortcut", u"Anna projektillesi lyhenne"},
    {u"Choose New project in the sidebar. For example, name it Quorvelle and enter qv in Shortcuts & other names. "
     u"Save the project. For an existing project, right-click its name and choose Edit project & shortcuts…",
     u"Valitse sivupalkista New project. Anna esimerkiksi nimeksi Quorvelle ja kirjoita Shortcuts & other names "
     u"-kenttään qv. Tallenna projekti. Olemassa olevan projektin lyhennettä voit muuttaa klikkaamalla nimeä hiiren "
     u"oikealla ja valitsemalla Edit project & shortcuts…"}};
const GuideText typingWriteTitle = {u"Open quick capture and write", u"Avaa pikakirjaus ja kirjoita"};
// Example text only; exampleLine prefixes it with "qv -i ", and the legend's third row and
// typingCheck repeat it, so all four must agree in each language.
const GuideText exampleText = {u"add a new tree", u"tee uusi puu"};
// One row per token of the example line, in its order: project shortcut, type flag, then the text.
const std::array<GuideText, 3> legend = {{
    {u"qv → the Quorvelle project you set up", u"qv → luomasi Quorvelle-projekti"},
    {u"-i → save this as an idea", u"-i → tallenna tämä ideana"},
    {u"add a new tree → the text of your idea", u"tee uusi puu → ideasi varsinainen teksti"},
}};
// Describes what editorBody does when the text carries a type flag: the picked type gives way to
// the flag and the project's leading shortcut is dropped from the saved text.
const GuideStep typingCheck = {
    {u"Check the highlighted project, then press Enter", u"Tarkista korostettu projekti ja paina Enter"},
    {u"Quorvelle and Idea activate as you type. Enter saves “add a new tree” as an idea in Quorvelle and closes the "
     u"window. The shortcuts are removed from the saved text. Find it in Ideas → Quorvelle.",
     u"Quorvelle ja Idea aktivoituvat kirjoittaessa. Enter tallentaa tekstin ”tee uusi puu” Quorvellen ideaksi ja "
     u"sulkee ikkunan. Pikamerkit poistuvat tallennetusta tekstistä. Löydät idean kohdasta Ideas → Quorvelle."}};
// Six rows of flag and meaning, display text only: nothing here is read by the parser, so the
// flags shown have to be kept in step with what QuickSyntax accepts.
const GuideText typeTableHeading = {u"The type shortcuts", u"Merkintöjen pikamerkit"};
const std::array<GuideSyntax, 6> typeRows = {{
    {u"-p", {u"Plan · something you intend to do", u"Plan · jotain, mitä aiot tehdä"}},
    {u"-t",
     {u"Thought · a regular note (also the default without a shortcut)",
      u"Thought · tavallinen muistiinpano (myös oletus ilman pikamerkkiä)"}},
    {u"-e", {u"Experiment · something you are trying", u"Experiment · jotain, mitä kokeilet"}},
    {u"-i", {u"Idea · something you might create", u"Idea · jotain, mitä voisit toteuttaa"}},
    {u"-d", {u"Done · something you already did", u"Done · jotain, minkä jo teit"}},
    {u"-c",
     {u"Continue from here · a starting point for continuing", u"Continue from here · mistä jatkat seuraavaksi"}},
}};
// The continuation day for -c and Tab for shared shortcuts are only described here; neither rule
// is computed in this code.
const GuideText typingClosing = {
    u"Use your own project’s shortcut in place of qv. Typing just qv and your message selects Quorvelle and saves a "
    u"regular Thought. If several projects share a shortcut, press Tab to choose one. -c schedules a continuation "
    u"for the next weekday, or the next calendar day if weekends are enabled. Check or change Continue on before "
    u"saving.",
    u"Korvaa qv oman projektisi lyhenteellä. Pelkkä qv ja oma teksti valitsee Quorvellen ja tallentaa tavallisen "
    u"Thought-merkinnän. Jos sama lyhenne sopii useaan projektiin, valitse oikea Tabilla. -c ajastaa jatkoajatuksen "
    u"seuraavalle arkipäivälle tai kalenteripäivälle, jos viikonloput ovat käytössä. Tarkista tai muuta Continue on "
    u"-päivä ennen tallennusta."};

// The Fetch section: an intro, three ordered steps as title and body pairs, and a button label.
const GuideText fetchTitle = {u"How Fetch works", u"Miten Fetch toimii"};
const GuideText fetchIntro = {
    u"Fetch is optional and starts switched off. Enabling ChatGPT, Claude or Grok does not import all your "
    u"conversations.",
    u"Fetch on vapaaehtoinen ja aluksi pois päältä. ChatGPT:n, Clauden tai Grokin salliminen ei tuo kaikkia "
    u"keskustelujasi Kesuun."};
// Quoted button names stay in English inside the Finnish bodies too.
const std::array<GuideStep, 3> fetchSteps = {{
    {{u"Choose what Kesu may fetch", u"Valitse, mistä Kesu saa noutaa"},
     {u"For browser conversations, install the included Kesu Fetch extension, pair it with the code in Fetch, and "
      u"choose Fetch this conversation only in a work or idea chat.",
      u"Selainkeskusteluja varten asenna paketin Kesu Fetch -laajennus, yhdistä se Fetch-näkymän koodilla ja valitse "
      u"Fetch this conversation vain haluamassasi työ- tai ideakeskustelussa."}},
    {{u"Connect Claude Code per project", u"Yhdistä Claude Code projektikohtaisesti"},
     {u"In Fetch, choose Connect a Claude Code project and select its folder. Kesu receives an excerpt of the final "
      u"response, not the whole conversation or your source files.",
      u"Valitse Fetch-näkymästä Connect a Claude Code project ja oikea kansio. Kesu saa otteen viimeisestä "
      u"vastauksesta, ei koko keskustelua tai lähdekoodiasi."}},
    {{u"Review before keeping", u"Tarkista ennen tallentamista"},
     {u"Fetched excerpts are drafts. AI reports are labelled as reports, not confirmed accomplishments. Edit, choose "
      u"a type and keep only what matters.",
      u"Noudetut otteet ovat luonnoksia. Tekoälyn raportti ei ole vahvistettu saavutus. Muokkaa, valitse tyyppi ja "
      u"säilytä vain olennainen."}},
}};
const GuideText openFetch = {u"Open Fetch setup", u"Avaa Fetchin käyttöönotto"};

// Task board section: two paragraphs as text pairs, then the button label.
const GuideText tasksTitle = {u"Project task boards", u"Projektien tehtävätaulut"};
const std::array<GuideText, 2> tasksTexts = {{
    {u"Open a note’s menu and choose Create task. The original note stays in your journal. On the project board, "
     u"drag the task’s handle between To do, In progress, In review and Done, or use Move to from its menu.",
     u"Avaa muistiinpanon valikko ja valitse Create task. Alkuperäinen merkintä säilyy päiväkirjassa. Projektin "
     u"taululla voit vetää kortin kahvasta listasta toiseen tai käyttää kortin Move to -valikkoa."},
    {u"Add list creates your own stage. A list’s menu lets you rename, reorder or remove it; removing a list moves "
     u"its tasks elsewhere. Archived cards can be restored.",
     u"Add list luo oman vaiheen. Listan valikosta voi muuttaa nimeä ja järjestystä tai poistaa listan; poistossa "
     u"kortit siirretään toiseen listaan. Arkistoidut kortit voi palauttaa."},
}};
const GuideText openTasks = {u"Open Tasks", u"Avaa Tasks"};

// Data notices as two paragraphs, then testBuild as one more standalone pair.
const GuideText dataTitle = {u"Your data and this test version", u"Tietosi ja tämä testiversio"};
const std::array<GuideText, 2> dataTexts = {{
    {u"Your journal stays on this computer. Kesu does not upload your notes or fetched excerpts to an AI service. "
     u"Local journal files are not separately encrypted. Export a backup from Journal & settings.",
     u"Päiväkirja säilyy tällä tietokoneella. Kesu ei lähetä merkintöjä tai noudettuja otteita tekoälypalveluun. "
     u"Paikallisia tiedostoja ei erikseen salata. Varmuuskopion voi viedä Journal & settings -valikosta."},
    {u"Dictation asks for microphone and speech recognition permission when you use it. It requires available "
     u"on-device language support. It does not keep audio recordings.",
     u"Sanelu pyytää mikrofonin ja puheentunnistuksen oikeudet käytettäessä. Valitulle kielelle tarvitaan "
     u"paikallinen tunnistustuki. Äänitallenteita ei säilytetä."},
}};
const GuideText testBuild = {
    u"This is a development build. Fetch’s live connections and full mouse drag-and-drop still need hands-on "
    u"verification. Keep important work in its original tools and start with a harmless test conversation.",
    u"Tämä on kehitysversio. Fetchin live-yhteydet ja varsinainen hiirellä vetäminen tarvitsevat vielä käytännön "
    u"varmistuksen. Säilytä tärkeät työt alkuperäisissä työkaluissa ja aloita harmittomasta testikeskustelusta."};

// The closing line and the last button label of the guide.
const GuideText footer = {u"Find this guide anytime in Meet Kesu.", u"Löydät tämän ohjeen aina Meet Kesu -kohdasta."};
const GuideText goToDay = {u"Go to my day", u"Siirry päivääni"};

} // namespace guide

// The shortcut is appended as given, unlocalised, after a lead ending in a space in English and in
// ": " in Finnish; "Ctrl+K" gives "Open quick capture with Ctrl+K".
QString quickCaptureTitle(GuideLanguage language, const QString &shortcut)
{
    const GuideText lead = {u"Open quick capture with ", u"Avaa pikakirjaus: "};
    return lead.in(language) + shortcut;
}

// The shortcut sits between the lead and a rest that opens with its own full stop, so "Ctrl+K"
// reads "Press Ctrl+K. Type the project shortcut…"; the colon at the end leads into the example
// line.
QString pressShortcutDetail(GuideLanguage language, const QString &shortcut)
{
    const GuideText lead = {u"Press ", u"Paina "};
    const GuideText rest = {
        u". Type the project shortcut, a space, the type shortcut and your thought. Here is an example:",
        u". Kirjoita projektin lyhenne, välilyönti, tyypin pikamerkki ja oma ajatuksesi. Esimerkiksi:"};
    return lead.in(language) + shortcut + rest.in(language);
}

// "qv -i " is the same in both languages and only the text after it is localised, giving "qv -i
// add a new tree" in English.
QString exampleLine(GuideLanguage language)
{
    return QStringLiteral("qv -i ") + guide::exampleText.in(language);
}

// Builds one sentence naming the supported browser hosts and the extension setup file, in English
// or Finnish.
QString browserNote(GuideLanguage language, const QStringList &hosts)
{
    const bool finnish = language == GuideLanguage::finnish;
    QString list;
    // Joins the hosts with commas and a final conjunction, without a serial comma: ["a", "b", "c"]
    // becomes "a, b and c" in English and "a, b ja c" in Finnish, and a single host stands alone.
    for (qsizetype i = 0; i < hosts.size(); ++i) {
        // A separator goes before each host but the first, and only the one before the last host
        // is the word.
        if (i > 0)
            list += i == hosts.size() - 1 ? (finnish ? QStringLiteral(" ja ") : QStringLiteral(" and "))
                                          : QStringLiteral(", ");
        list += hosts.at(i);
    }
    // The file name is read from guide::extensionSetupFile as UTF-16 and spliced in unchanged in
    // both languages.
    const QString file = QString::fromUtf16(guide::extensionSetupFile);
    // Both branches keep the same order of label, host list, note and file name; the Finnish one
    // attaches a case ending straight after the file name.
    if (finnish)
        return QStringLiteral("Selaintuki: ") + list +
               QStringLiteral(". Natiiveja chat-appeja ei ole yhdistetty. Selainlaajennuksen tarkka asennusohje on "
                              "paketin ") +
               file + QStringLiteral("-tiedostossa.");
    return QStringLiteral("Browser support: ") + list +
           QStringLiteral(". Native chat apps are not connected. Full browser installation steps are in the "
                          "package’s ") +
           file + QStringLiteral(".");
}

} // namespace kesu

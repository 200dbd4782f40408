/*
 * Declares the main window's controls as rows (name, kind, parent name, geometry, caption, tab
 * order, flags) and builds the full list once. Fixed rows cover the top level, the log area and
 * the settings area outside the format pages. appendFormatPage then generates, for each card
 * format, a page of per-track groups from name patterns. formLayout caches the combined list.
 * listItems takes a drop-down's entries from the settings field table by matching its name.
 */
#include "FormLayout.h"

#include "config/ConfigParameter.h"
#include "config/Settings.h"

namespace app {
namespace {

using K = ControlKind;

// Top level, the log area and the settings area outside the format pages.
const ControlSpec fixedControls[] = {
    // name, kind, parent, geometry, caption, tab order, flags
    {"GroupBox58", K::GroupBox, "Form1", {10, 0, 671, 513}, "", 1},
    {"GroupBox52", K::GroupBox, "Form1", {10, 520, 671, 177}, "", 2},
    {"ProgressBar1", K::ProgressBar, "Form1", {136, 424, 449, 17}, "", 0, Hidden},

    {"Memo1", K::Memo, "GroupBox52", {16, 16, 545, 153}, "", 1},
    {"ButtonDownload", K::Button, "GroupBox52", {576, 24, 73, 25}, "&Download", 3},
    {"ButtonLoad", K::Button, "GroupBox52", {576, 56, 73, 25}, "&Load from RD", 2},
    {"ButtonStop", K::Button, "GroupBox52", {576, 136, 73, 25}, "&Clear", 4},

    {"PageControlTrack", K::PageControl, "GroupBox58", {304, 25, 337, 384}, "", 1},
    {"GroupBox49", K::GroupBox, "GroupBox58", {16, 24, 257, 105}, "CARD_TYPE_ENBLE", 2},
    {"GroupBox53", K::GroupBox, "GroupBox58", {16, 139, 257, 102}, "KEYPRESS_MODE", 3},
    {"GroupBox60", K::GroupBox, "GroupBox58", {16, 251, 257, 158}, "", 4},
    {"ButtonLoadFromFile",
     K::Button,
     "GroupBox58",
     {512, 472, 70, 25},
     "Load &from File",
     5,
     Disabled},
    {"ButtonSaveToFile", K::Button, "GroupBox58", {584, 472, 70, 25}, "S&ave to File", 6, Disabled},
    {"ButtonDefault", K::Button, "GroupBox58", {440, 472, 70, 25}, "De&fault", 7},
    {"Label70", K::Label, "GroupBox58", {16, 432, 60, 13}, "Card Format:"},
    {"Label69",
     K::Label,
     "GroupBox58",
     {24, 448, 441, 13},
     " [POST_CARD_STRIMG] [TRACK1] [TRACK2] [TRACK3] [PRE_CARD_STRING] [ENTER2]"},
    {"Label71", K::Label, "GroupBox58", {16, 464, 86, 13}, "[TRACKn] Format:"},
    {"Label1",
     K::Label,
     "GroupBox58",
     {24, 480, 397, 13},
     "[PREFIX] [Start Sentinel] [Track data] [EndSentinel] [LRC Data] [SUFFIX] [ENTER1]"},

    {"CheckBoxISO", K::CheckBox, "GroupBox49", {16, 24, 97, 17}, "ISO Format", 1},
    {"CheckBoxAAMVA", K::CheckBox, "GroupBox49", {16, 40, 97, 17}, "AAMVA Format", 2},
    {"CheckBoxCADMV", K::CheckBox, "GroupBox49", {16, 56, 97, 17}, "CADMV Format", 3},
    {"CheckBoxJIS", K::CheckBox, "GroupBox49", {16, 72, 97, 17}, "JIS Format", 4, Disabled},
    // Never shown: they only carry their image bits through a load and a download.
    {"CheckBoxSSES_DC", K::CheckBox, "GroupBox49", {128, 48, 97, 17}, "SS=D or ES=C", 5, Hidden},
    {"CheckBox7BitTK2", K::CheckBox, "GroupBox49", {128, 24, 97, 17}, "7BitsTRACK2", 6, Hidden},
    {"CheckBoxBA2B", K::CheckBox, "GroupBox49", {128, 72, 97, 17}, "BA(SS)=B", 7, Hidden},

    {"RadioButtonMAPKEY",
     K::RadioButton,
     "GroupBox53",
     {24, 48, 193, 17},
     "KEY_MAP (For USA Keyboard)",
     1},
    {"RadioButtonALTKEY",
     K::RadioButton,
     "GroupBox53",
     {24, 24, 209, 17},
     "ALT_ASC (For Not_USA_Keyboard)",
     2},

    {"Label58", K::Label, "GroupBox60", {8, 16, 139, 13}, "Send Data when TrackError: "},
    {"ComboBoxError", K::ComboBox, "GroupBox60", {16, 36, 225, 21}, "", 1},
    {"Label68", K::Label, "GroupBox60", {8, 72, 62, 13}, "Add ENTER:"},
    {"ComboBoxEnter", K::ComboBox, "GroupBox60", {16, 88, 161, 21}, "", 2},
    {"Label2", K::Label, "GroupBox60", {8, 128, 34, 13}, "BEEP: "},
    {"CheckBoxBeep", K::CheckBox, "GroupBox60", {48, 128, 97, 17}, "Enable", 3},

    {"TabSheet6", K::Page, "PageControlTrack", {}, "General"},
    {"TabSheetISO", K::Page, "PageControlTrack", {}, "ISO"},
    {"TabSheetAAMVA", K::Page, "PageControlTrack", {}, "AAMVA"},
    {"TabSheetCADMV", K::Page, "PageControlTrack", {}, "CADMV"},
    {"TabSheetJIS", K::Page, "PageControlTrack", {}, "JIS"},

    {"GroupBox59", K::GroupBox, "TabSheet6", {16, 19, 297, 134}, "STRING_DEFINE", 1},
    {"Label67", K::Label, "GroupBox59", {24, 20, 112, 13}, "POST_CARD_STRING"},
    {"EditPostStr", K::Edit, "GroupBox59", {144, 20, 97, 21}, "", 4, KeepSelection},
    {"Label65", K::Label, "GroupBox59", {24, 44, 105, 13}, "PRE_CARD_STRING"},
    {"EditPreStr", K::Edit, "GroupBox59", {144, 44, 97, 21}, "", 3, KeepSelection},
    {"Label59", K::Label, "GroupBox59", {24, 68, 114, 13}, "EMPTY_MSG_STRING"},
    {"EditEmptyStr", K::Edit, "GroupBox59", {144, 68, 97, 21}, "", 2, KeepSelection},
    {"Label61", K::Label, "GroupBox59", {24, 92, 116, 13}, "ERROR_MSG_STRING"},
    {"EditErrorStr", K::Edit, "GroupBox59", {144, 92, 97, 21}, "", 1, KeepSelection},
    {"GroupBox48", K::GroupBox, "TabSheet6", {16, 168, 297, 105}, "TRACK_ID_ENBLE", 2},
    {"Label54", K::Label, "GroupBox48", {24, 24, 20, 13}, "TK1"},
    {"ComboBoxTK1", K::ComboBox, "GroupBox48", {72, 24, 185, 21}, "", 1},
    {"Label56", K::Label, "GroupBox48", {24, 48, 20, 13}, "TK2"},
    {"ComboBoxTK2", K::ComboBox, "GroupBox48", {72, 48, 185, 21}, "", 2},
    {"Label57", K::Label, "GroupBox48", {24, 72, 20, 13}, "TK3"},
    {"ComboBoxTK3", K::ComboBox, "GroupBox48", {72, 72, 185, 21}, "", 3},
};

// The four format pages are alike: per track a group with its sentinel, LRC and text controls,
// and the track's check box lying on the group's top edge as its title.
void appendFormatPage(std::vector<ControlSpec>& rows, int format) {
    // The format's name, read as Latin-1, is part of every name generated below; the page these
    // rows attach to is "TabSheet" followed by that name.
    const QString f = QString::fromLatin1(config::CardFormatNames[format]);
    const QString page = "TabSheet" + f;
    // The ISO page visits its track groups top-down, the other pages bottom-up.
    const bool topDown = format == config::ISO;
    // n is the track's number as text, appended to each generated name so that every track's
    // controls get distinct names.
    for (int track = 1; track <= config::TrackCount; ++track) {
        const QString n = QString::number(track);
        const QString group = "GroupBox" + f + n;
        // Groups stack 112 pixels apart from 16: track 1 at 16, track 2 at 128, track 3 at 240.
        // Each group is 97 high, leaving 15 pixels between groups.
        const int top = 16 + 112 * (track - 1);
        // With a TrackCount of 3, bottom-up gives track 1 tab order 3 and track 3 tab order 1;
        // top-down gives each track its own number.
        const int groupTab = topDown ? track : config::TrackCount + 1 - track;
        rows.push_back({group, K::GroupBox, page, {16, top, 289, 97}, "", groupTab});
        // Within a group, the two edits take tab orders 1 and 2 and the three check boxes 3 to 5,
        // so Tab visits prefix, suffix, then the check boxes. The labels keep tab order 0 and stay
        // out of the chain.
        rows.push_back(
            {"CheckBox" + f + "SS" + n, K::CheckBox, group, {16, 24, 97, 17}, "Start Sentinel", 3});
        rows.push_back(
            {"CheckBox" + f + "ES" + n, K::CheckBox, group, {16, 40, 97, 17}, "End Sentinel", 4});
        rows.push_back(
            {"CheckBox" + f + "LRC" + n, K::CheckBox, group, {16, 56, 97, 17}, "LRC Data", 5});
        rows.push_back({"LabelPrefix" + f + n, K::Label, group, {120, 24, 38, 13}, "PREFIX"});
        rows.push_back({"LabelSuffix" + f + n, K::Label, group, {120, 56, 37, 13}, "SUFFIX"});
        rows.push_back({"EditPrefix" + f + n, K::Edit, group, {168, 24, 100, 21}, "", 1});
        rows.push_back({"EditSuffix" + f + n, K::Edit, group, {168, 56, 100, 21}, "", 2});
    }
    // Created after the groups so that they are drawn above the groups' frames.
    for (int track = 1; track <= config::TrackCount; ++track) {
        const QString n = QString::number(track);
        // Each title check box shares its group's top and sits 16 pixels in from the group's left
        // edge. Its tab order comes after every group: with a TrackCount of 3, orders 4, 5 and 6.
        rows.push_back({"CheckBox" + f + n,
                        K::CheckBox,
                        page,
                        {32, 16 + 112 * (track - 1), 65, 17},
                        "TRACK" + n,
                        config::TrackCount + track,
                        Opaque});
    }
}

// Copies the fixed table, then appends the pages in format order, so every generated row comes
// after the fixed Page rows.
std::vector<ControlSpec> buildLayout() {
    std::vector<ControlSpec> rows(std::begin(fixedControls), std::end(fixedControls));
    for (int format = 0; format < config::CardFormatCount; ++format)
        appendFormatPage(rows, format);
    return rows;
}

} // namespace

// Built on the first call and kept for the program's life; C++ initialises the static once, even
// under concurrent calls, and every caller gets the same vector.
const std::vector<ControlSpec>& formLayout() {
    static const std::vector<ControlSpec> rows = buildLayout();
    return rows;
}

// Gathers, in table order, the choices of each list-kind field whose name equals comboName. A name
// that matches no such field yields an empty list, and two matching fields would have their
// choices joined.
QStringList listItems(const QString& comboName) {
    QStringList items;
    for (const config::SettingField& field : config::settingFields()) {
        // Only the two list kinds carry choices; a field of another kind with the same name is
        // ignored.
        const bool list =
            field.kind == config::FieldKind::TrackCode || field.kind == config::FieldKind::ListCode;
        if (list && QString::fromStdString(field.name) == comboName) {
            for (const std::string& choice : field.choices)
                items << QString::fromStdString(choice);
        }
    }
    return items;
}

} // namespace app

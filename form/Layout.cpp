/*
 * Builds the window's control table once and looks controls up in it. LayoutBuilder lays the fixed
 * rows down first, then, for each format page, a group box per track holding its sentinel and LRC
 * check boxes, prefix and suffix labels and edits, followed by the tracks' enable check boxes.
 * Layout then indexes the rows by name, ties each setting field to its row and back, and resolves
 * each row's parent to an earlier row, throwing std::logic_error on a repeated name, a setting
 * with no control, or a parent that is missing or stands later. The public functions all read that
 * one static Layout, built on first use.
 */
#include "form/Layout.h"

#include "config/ConfigParameter.h"
#include "config/ControlNames.h"
#include "config/Settings.h"

#include <iterator>
#include <stdexcept>
#include <unordered_map>

namespace form {
namespace {

using K = ControlKind;

// Top level, the log area and the settings area outside the format pages.
// clang-format off
const ControlRow fixedControls[] = {
    // name,                 kind,           parent,             geometry,                caption,                                                                            tab, flags
    {"GroupBox58",           K::GroupBox,    "Form1",            {10, 0, 671, 513},       "",                                                                                 1},
    {"GroupBox52",           K::GroupBox,    "Form1",            {10, 520, 671, 177},     "",                                                                                 2},
    {"ProgressBar1",         K::ProgressBar, "Form1",            {136, 424, 449, 17},     "",                                                                                 0,   Hidden},

    {"Memo1",                K::Memo,        "GroupBox52",       {16, 16, 545, 153},      "",                                                                                 1},
    {"ButtonDownload",       K::Button,      "GroupBox52",       {576, 24, 73, 25},       "&Download",                                                                        3},
    {"ButtonLoad",           K::Button,      "GroupBox52",       {576, 56, 73, 25},       "&Load from RD",                                                                    2},
    {"ButtonStop",           K::Button,      "GroupBox52",       {576, 136, 73, 25},      "&Clear",                                                                           4},

    {"PageControlTrack",     K::PageControl, "GroupBox58",       {304, 25, 337, 384},     "",                                                                                 1},
    {"GroupBox49",           K::GroupBox,    "GroupBox58",       {16, 24, 257, 105},      "CARD_TYPE_ENBLE",                                                                  2},
    {"GroupBox53",           K::GroupBox,    "GroupBox58",       {16, 139, 257, 102},     "KEYPRESS_MODE",                                                                    3},
    {"GroupBox60",           K::GroupBox,    "GroupBox58",       {16, 251, 257, 158},     "",                                                                                 4},
    {"ButtonLoadFromFile",   K::Button,      "GroupBox58",       {512, 472, 70, 25},      "Load &from File",                                                                  5,   Disabled},
    {"ButtonSaveToFile",     K::Button,      "GroupBox58",       {584, 472, 70, 25},      "S&ave to File",                                                                    6,   Disabled},
    {"ButtonDefault",        K::Button,      "GroupBox58",       {440, 472, 70, 25},      "De&fault",                                                                         7},
    {"Label70",              K::Label,       "GroupBox58",       {16, 432, 60, 13},       "Card Format:"},
    {"Label69",              K::Label,       "GroupBox58",       {24, 448, 441, 13},      " [POST_CARD_STRIMG] [TRACK1] [TRACK2] [TRACK3] [PRE_CARD_STRING] [ENTER2]"},
    {"Label71",              K::Label,       "GroupBox58",       {16, 464, 86, 13},       "[TRACKn] Format:"},
    {"Label1",               K::Label,       "GroupBox58",       {24, 480, 397, 13},      "[PREFIX] [Start Sentinel] [Track data] [EndSentinel] [LRC Data] [SUFFIX] [ENTER1]"},

    {"CheckBoxISO",          K::CheckBox,    "GroupBox49",       {16, 24, 97, 17},        "ISO Format",                                                                       1},
    {"CheckBoxAAMVA",        K::CheckBox,    "GroupBox49",       {16, 40, 97, 17},        "AAMVA Format",                                                                     2},
    {"CheckBoxCADMV",        K::CheckBox,    "GroupBox49",       {16, 56, 97, 17},        "CADMV Format",                                                                     3},
    {"CheckBoxJIS",          K::CheckBox,    "GroupBox49",       {16, 72, 97, 17},        "JIS Format",                                                                       4,   Disabled},
    // Never shown: they only carry their image bits through a load and a download.
    {"CheckBoxSSES_DC",      K::CheckBox,    "GroupBox49",       {128, 48, 97, 17},       "SS=D or ES=C",                                                                     5,   Hidden},
    {"CheckBox7BitTK2",      K::CheckBox,    "GroupBox49",       {128, 24, 97, 17},       "7BitsTRACK2",                                                                      6,   Hidden},
    {"CheckBoxBA2B",         K::CheckBox,    "GroupBox49",       {128, 72, 97, 17},       "BA(SS)=B",                                                                         7,   Hidden},

    {"RadioButtonMAPKEY",    K::RadioButton, "GroupBox53",       {24, 48, 193, 17},       "KEY_MAP (For USA Keyboard)",                                                       1},
    {"RadioButtonALTKEY",    K::RadioButton, "GroupBox53",       {24, 24, 209, 17},       "ALT_ASC (For Not_USA_Keyboard)",                                                   2},

    {"Label58",              K::Label,       "GroupBox60",       {8, 16, 139, 13},        "Send Data when TrackError: "},
    {"ComboBoxError",        K::ComboBox,    "GroupBox60",       {16, 36, 225, 21},       "",                                                                                 1},
    {"Label68",              K::Label,       "GroupBox60",       {8, 72, 62, 13},         "Add ENTER:"},
    {"ComboBoxEnter",        K::ComboBox,    "GroupBox60",       {16, 88, 161, 21},       "",                                                                                 2},
    {"Label2",               K::Label,       "GroupBox60",       {8, 128, 34, 13},        "BEEP: "},
    {"CheckBoxBeep",         K::CheckBox,    "GroupBox60",       {48, 128, 97, 17},       "Enable",                                                                           3},

    {"TabSheet6",            K::Page,        "PageControlTrack", {},                      "General"},
    {"TabSheetISO",          K::Page,        "PageControlTrack", {},                      "ISO"},
    {"TabSheetAAMVA",        K::Page,        "PageControlTrack", {},                      "AAMVA"},
    {"TabSheetCADMV",        K::Page,        "PageControlTrack", {},                      "CADMV"},
    {"TabSheetJIS",          K::Page,        "PageControlTrack", {},                      "JIS"},

    {"GroupBox59",           K::GroupBox,    "TabSheet6",        {16, 19, 297, 134},      "STRING_DEFINE",                                                                    1},
    {"Label67",              K::Label,       "GroupBox59",       {24, 20, 112, 13},       "POST_CARD_STRING"},
    {"EditPostStr",          K::Edit,        "GroupBox59",       {144, 20, 97, 21},       "",                                                                                 4,   KeepSelection},
    {"Label65",              K::Label,       "GroupBox59",       {24, 44, 105, 13},       "PRE_CARD_STRING"},
    {"EditPreStr",           K::Edit,        "GroupBox59",       {144, 44, 97, 21},       "",                                                                                 3,   KeepSelection},
    {"Label59",              K::Label,       "GroupBox59",       {24, 68, 114, 13},       "EMPTY_MSG_STRING"},
    {"EditEmptyStr",         K::Edit,        "GroupBox59",       {144, 68, 97, 21},       "",                                                                                 2,   KeepSelection},
    {"Label61",              K::Label,       "GroupBox59",       {24, 92, 116, 13},       "ERROR_MSG_STRING"},
    {"EditErrorStr",         K::Edit,        "GroupBox59",       {144, 92, 97, 21},       "",                                                                                 1,   KeepSelection},
    {"GroupBox48",           K::GroupBox,    "TabSheet6",        {16, 168, 297, 105},     "TRACK_ID_ENBLE",                                                                   2},
    {"Label54",              K::Label,       "GroupBox48",       {24, 24, 20, 13},        "TK1"},
    {"ComboBoxTK1",          K::ComboBox,    "GroupBox48",       {72, 24, 185, 21},       "",                                                                                 1},
    {"Label56",              K::Label,       "GroupBox48",       {24, 48, 20, 13},        "TK2"},
    {"ComboBoxTK2",          K::ComboBox,    "GroupBox48",       {72, 48, 185, 21},       "",                                                                                 2},
    {"Label57",              K::Label,       "GroupBox48",       {24, 72, 20, 13},        "TK3"},
    {"ComboBoxTK3",          K::ComboBox,    "GroupBox48",       {72, 72, 185, 21},       "",                                                                                 3},
};
// clang-format on

// The settings of a track group, as they stand in it.
struct TrackControl {
    config::TrackPart part;
    ControlKind kind;
    Rect geometry;
    const char* caption;
    // The tab position within the track group: the edits take 1 and 2, the check boxes 3 to 5, so
    // tabbing through a group visits the prefix and suffix edits first.
    int tabOrder;
};

// clang-format off
const TrackControl sentinelBoxes[] = {
    // part,                             kind,         geometry,           caption,          tab
    {config::TrackPart::StartSentinel,   K::CheckBox,  {16, 24, 97, 17},   "Start Sentinel", 3},
    {config::TrackPart::EndSentinel,     K::CheckBox,  {16, 40, 97, 17},   "End Sentinel",   4},
    {config::TrackPart::Lrc,             K::CheckBox,  {16, 56, 97, 17},   "LRC Data",       5},
};
// Each edit stands at the same height as its PREFIX or SUFFIX label (24 and 56), to the right of
// it.
const TrackControl textEdits[] = {
    {config::TrackPart::Prefix,          K::Edit,      {168, 24, 100, 21}, "",               1},
    {config::TrackPart::Suffix,          K::Edit,      {168, 56, 100, 21}, "",               2},
};
// clang-format on

// How far apart the track groups of a page stand, and where the first one starts.
constexpr int TrackTop = 16;
// Track n's group starts at TrackTop + TrackPitch × (n − 1), so track 3 starts at 16 + 224 = 240;
// a group is 97 high, which leaves 15 between groups, and each track's enable check box takes its
// group's top.
constexpr int TrackPitch = 112;

// Collects the rows in creation order, and Layout requires every parent to stand on a row before
// its children.
class LayoutBuilder {
public:
    // The fixed rows come first because they hold the page control and its pages, which the format
    // rows name as parents; pages are then appended in format order.
    LayoutBuilder()
        : rows_(std::begin(fixedControls), std::end(fixedControls)) {
        for (int format = 0; format < config::CardFormatCount; ++format) {
            appendFormatPage(format);
        }
    }

    // Callable only on an rvalue builder, as Layout does, so the rows are moved out rather than
    // copied.
    std::vector<ControlRow> take() && { return std::move(rows_); }

private:
    // A row of a bound control: its name is its setting's.
    void appendSetting(const config::TrackSlot& slot, ControlKind kind, const std::string& parent,
                       Rect geometry, std::string caption, int tabOrder, unsigned flags = 0) {
        // The row takes the setting field's name, which is what later lets Layout's name lookup
        // bind the row to that field.
        const std::size_t field = config::trackField(slot);
        rows_.push_back({config::settingFields()[field].name, kind, parent, geometry,
                         std::move(caption), tabOrder, flags});
    }

    // Each control's part, together with the format and track, gives its setting slot; every
    // control is placed inside the named group.
    void appendControls(int format, int track, const std::string& group,
                        std::span<const TrackControl> controls) {
        for (const TrackControl& control : controls) {
            appendSetting({format, track, control.part}, control.kind, group, control.geometry,
                          control.caption, control.tabOrder);
        }
    }

    // The four format pages are alike: per track a group with its sentinel, LRC and text
    // controls, and the track's check box lying on the group's top edge as its title.
    void appendFormatPage(int format) {
        const std::string page = config::formatControlName("TabSheet", format);
        // The ISO page visits its track groups top-down, the other pages bottom-up.
        const bool topDown = format == config::ISO;
        // Each track gets a group, then its three check boxes, its two labels, then its two edits,
        // so the group always precedes its children.
        for (int track = 1; track <= config::TrackCount; ++track) {
            const std::string group = config::formatControlName("GroupBox", format, "", track);
            // Example: track 2 gives 16 + 112 = 128.
            const int top = TrackTop + TrackPitch * (track - 1);
            // On ISO track n takes tab n; elsewhere the last track takes 1 and the first takes
            // TrackCount, so with three tracks track 1 gets 3.
            const int groupTab = topDown ? track : config::TrackCount + 1 - track;
            // Label names carry the format and track so that no two pages or groups repeat them;
            // accessibleNames builds the same names to find these labels.
            const auto label = [&](std::string_view head) {
                return config::formatControlName(head, format, "", track);
            };
            // The group has no caption: its title is the track's enable check box, added later at
            // the same top.
            rows_.push_back({group, K::GroupBox, page, {16, top, 289, 97}, "", groupTab});
            appendControls(format, track, group, sentinelBoxes);
            // clang-format off
            rows_.push_back({label("LabelPrefix"), K::Label, group, {120, 24, 38, 13}, "PREFIX"});
            // The labels are bound to no setting and carry no tab order.
            rows_.push_back({label("LabelSuffix"), K::Label, group, {120, 56, 37, 13}, "SUFFIX"});
            // clang-format on
            appendControls(format, track, group, textEdits);
        }
        // Created after the groups so that they are drawn above the groups' frames.
        for (int track = 1; track <= config::TrackCount; ++track) {
            // The check box's parent is the page, not the group, and its x of 32 lies within the
            // group's span of 16 to 305; tab TrackCount + track places all of them after every
            // group in the page's tab order.
            appendSetting({format, track, config::TrackPart::Enabled}, K::CheckBox, page,
                          {32, TrackTop + TrackPitch * (track - 1), 65, 17},
                          "TRACK" + std::to_string(track), config::TrackCount + track, Opaque);
        }
    }

    std::vector<ControlRow> rows_;
};

// The rows with their parents and settings resolved, and the names to find them by.
struct Layout {
    // The rows in creation order, with setting and parentRow filled in by the constructor.
    std::vector<ControlRow> rows;
    // The keys view the name strings held in rows, so rows must not gain, lose or move elements
    // once this map is filled.
    std::unordered_map<std::string_view, std::size_t> byName;
    // settingRows[i] is the row of settingFields()[i].
    std::vector<std::size_t> settingRows;

    // rows is declared first and so is built first; the three passes must run in this order, since
    // binding settings and resolving parents both look names up in byName.
    Layout()
        : rows(LayoutBuilder().take()) {
        for (std::size_t row = 0; row < rows.size(); ++row) {
            // A row without a name is not indexed, so nothing can find it by name or name it as a
            // parent.
            if (!rows[row].name.empty() && !byName.emplace(rows[row].name, row).second) {
                throw std::logic_error("two controls are named " + rows[row].name);
            }
        }
        const auto& fields = config::settingFields();
        // WindowRow only fills the vector until the loop below; each entry is then overwritten, or
        // the constructor throws.
        settingRows.assign(fields.size(), WindowRow);
        for (std::size_t field = 0; field < fields.size(); ++field) {
            const auto found = byName.find(fields[field].name);
            if (found == byName.end()) {
                throw std::logic_error("the layout has no control " + fields[field].name);
            }
            settingRows[field] = found->second;
            // The back-link from row to field, which listItems reads.
            rows[found->second].setting = field;
        }
        for (std::size_t row = 0; row < rows.size(); ++row) {
            ControlRow& control = rows[row];
            // A row parented by the window itself keeps parentRow unchanged.
            if (control.parent == WindowName) {
                continue;
            }
            const auto parent = byName.find(control.parent);
            // Requiring the parent's row to be earlier means a parent is created before its
            // children and no chain of parents can loop back.
            if (parent == byName.end() || parent->second >= row) {
                throw std::logic_error("the layout names no earlier parent " + control.parent);
            }
            control.parentRow = parent->second;
        }
    }
};

// A function-local static: built on the first call, with the language making that first build
// thread-safe; if it throws, the exception leaves that call and the next call tries to build it
// again.
const Layout& layout() {
    static const Layout built;
    return built;
}

} // namespace

const std::vector<ControlRow>& formLayout() {
    return layout().rows;
}

// Throws std::out_of_range for a name that no row carries; accessibleNames calls this for its
// controls and labels.
std::size_t rowNamed(std::string_view name) {
    const auto& byName = layout().byName;
    const auto found = byName.find(name);
    if (found == byName.end()) {
        throw std::out_of_range("the window has no control " + std::string(name));
    }
    return found->second;
}

// A view of the static table, valid for the rest of the program.
std::span<const std::size_t> settingRows() {
    return layout().settingRows;
}

// Only rows after pageControl are scanned, since a child always stands after its parent; the pages
// come back in creation order, so for PageControlTrack that is General, ISO, AAMVA, CADMV, JIS.
std::vector<std::size_t> pagesOf(std::size_t pageControl) {
    const auto& rows = formLayout();
    std::vector<std::size_t> pages;
    for (std::size_t row = pageControl + 1; row < rows.size(); ++row) {
        // The kind check skips any other child the page control might have.
        if (rows[row].parentRow == pageControl && rows[row].kind == ControlKind::Page) {
            pages.push_back(row);
        }
    }
    return pages;
}

// A combo box bound to a setting gets that field's entry texts; any other row gets the static
// empty vector, which must be static because it is returned by reference.
const std::vector<std::string>& listItems(const ControlRow& list) {
    static const std::vector<std::string> none;
    return list.kind == ControlKind::ComboBox && list.setting
               ? config::settingFields()[*list.setting].choices
               : none;
}

} // namespace form

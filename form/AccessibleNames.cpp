#include "form/AccessibleNames.h"

#include "form/Layout.h"

#include "config/ConfigParameter.h"
#include "config/ControlNames.h"
#include "config/Settings.h"

#include <iterator>
#include <map>

namespace form {
namespace {

struct NamedControl {
    const char* control;
    const char* name;
    const char* label; // empty when none stands beside it
};

// clang-format off
const NamedControl fixedNames[] = {
    // control,           accessible name,                               label beside it
    // Forwards the focus to its tab row, which is named by the page in front, but is reported
    // as focusable itself.
    {"PageControlTrack",  "Settings pages",                              ""},
    {"Memo1",             "Message log",                                 ""},
    {"RadioButtonALTKEY", "Alt code keypress mode, for other keyboards", ""},
    {"RadioButtonMAPKEY", "Key map keypress mode, for USA keyboards",    ""},
    {"ComboBoxError",     "Data sent on a track error",                  "Label58"},
    {"ComboBoxEnter",     "Where ENTER is added",                        "Label68"},
    {"CheckBoxBeep",      "Beep",                                        "Label2"},
    {"EditPostStr",       "Post-card string",                            "Label67"},
    {"EditPreStr",        "Pre-card string",                             "Label65"},
    {"EditEmptyStr",      "Empty track message",                         "Label59"},
    {"EditErrorStr",      "Track error message",                         "Label61"},
    {"ComboBoxTK1",       "Track 1 mode",                                "Label54"},
    {"ComboBoxTK2",       "Track 2 mode",                                "Label56"},
    {"ComboBoxTK3",       "Track 3 mode",                                "Label57"},
};

// The controls of a track group, each named after its format and track.
struct SpokenPart {
    config::TrackPart part;
    const char* said;      // after "<format> track <n>"
    const char* labelHead; // the label beside it, by the head of its name; empty when none
};

const SpokenPart trackParts[] = {
    // part,                             said,               label
    {config::TrackPart::Enabled,         "",                 ""},
    {config::TrackPart::Prefix,          " prefix",          "LabelPrefix"},
    {config::TrackPart::Suffix,          " suffix",          "LabelSuffix"},
    {config::TrackPart::StartSentinel,   " start sentinel",  ""},
    {config::TrackPart::EndSentinel,     " end sentinel",    ""},
    {config::TrackPart::Lrc,             " LRC",             ""},
};
// clang-format on

std::optional<std::size_t> labelRow(std::string_view label) {
    return label.empty() ? std::nullopt : std::optional(rowNamed(label));
}

std::vector<AccessibleName> buildNames() {
    std::vector<AccessibleName> names;
    for (const NamedControl& fixed : fixedNames) {
        names.push_back({rowNamed(fixed.control), fixed.name, labelRow(fixed.label)});
    }
    const auto rows = settingRows();
    for (int format = 0; format < config::CardFormatCount; ++format) {
        for (int track = 1; track <= config::TrackCount; ++track) {
            const std::string spoken =
                std::string(config::CardFormatNames[format]) + " track " + std::to_string(track);
            for (const SpokenPart& part : trackParts) {
                const std::string label =
                    *part.labelHead ? config::formatControlName(part.labelHead, format, "", track)
                                    : "";
                names.push_back({rows[config::trackField({format, track, part.part})],
                                 spoken + part.said, labelRow(label)});
            }
        }
    }
    return names;
}

} // namespace

const std::vector<AccessibleName>& accessibleNames() {
    static const std::vector<AccessibleName> names = buildNames();
    return names;
}

} // namespace form

#include "AccessibleNames.h"

#include "FormBuilder.h"

#include "config/ConfigParameter.h"

#include <QLabel>

namespace app {
namespace {

// clang-format off
const AccessibleSpec fixedNames[] = {
    // control, accessible name, label beside it
    // Forwards the focus to its tab row, which Qt names by the page in front, but is reported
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
// clang-format on

// The format pages are alike: each control is named by its format and track.
void appendFormatNames(std::vector<AccessibleSpec>& rows, int format) {
    const QString f = QString::fromLatin1(config::CardFormatNames[format]);
    for (int track = 1; track <= config::TrackCount; ++track) {
        const QString n = QString::number(track);
        const QString spoken = f + " track " + n;
        rows.push_back({"CheckBox" + f + n, spoken, ""});
        rows.push_back({"EditPrefix" + f + n, spoken + " prefix", "LabelPrefix" + f + n});
        rows.push_back({"EditSuffix" + f + n, spoken + " suffix", "LabelSuffix" + f + n});
        rows.push_back({"CheckBox" + f + "SS" + n, spoken + " start sentinel", ""});
        rows.push_back({"CheckBox" + f + "ES" + n, spoken + " end sentinel", ""});
        rows.push_back({"CheckBox" + f + "LRC" + n, spoken + " LRC", ""});
    }
}

std::vector<AccessibleSpec> buildNames() {
    std::vector<AccessibleSpec> rows(std::begin(fixedNames), std::end(fixedNames));
    for (int format = 0; format < config::CardFormatCount; ++format)
        appendFormatNames(rows, format);
    return rows;
}

} // namespace

const std::vector<AccessibleSpec>& accessibleNames() {
    static const std::vector<AccessibleSpec> rows = buildNames();
    return rows;
}

void nameControls(const QWidget& root) {
    for (const AccessibleSpec& spec : accessibleNames()) {
        auto* const control = findControl<QWidget>(root, spec.control);
        control->setAccessibleName(spec.name);
        if (!spec.label.isEmpty())
            findControl<QLabel>(root, spec.label, "label")->setBuddy(control);
    }
}

} // namespace app

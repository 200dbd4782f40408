// Showing settings in the bound controls and reading them back, through controls that do no
// more than they are told: a radio button that does not clear its partner, a list that keeps
// whatever index it is given.
#include "form/SettingsBinding.h"
#include "form/Layout.h"

#include "tests/profile/ProfileImages.h"

#include "config/ConfigParameter.h"
#include "config/Settings.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

class PlainControls final : public form::SettingsControls {
public:
    bool checked(std::size_t row) const override { return checks.at(name(row)); }
    void setChecked(std::size_t row, bool checked) override { checks[name(row)] = checked; }
    int selectedIndex(std::size_t row) const override { return lists.at(name(row)); }
    void select(std::size_t row, int index) override { lists[name(row)] = index; }
    std::u16string text(std::size_t row) const override { return texts.at(name(row)); }
    void setText(std::size_t row, std::u16string_view text) override {
        texts[name(row)] = std::u16string(text);
    }

    std::map<std::string, bool> checks;
    std::map<std::string, int> lists;
    std::map<std::string, std::u16string> texts;

private:
    static const std::string& name(std::size_t row) { return form::formLayout()[row].name; }
};

config::ConfigParameter
withBytes(std::initializer_list<std::pair<std::size_t, std::uint8_t>> bytes) {
    config::ConfigParameter image = config::DefaultConfig;
    for (const auto& [at, value] : bytes) {
        image[at] = value;
    }
    return image;
}

config::ConfigParameter filled(std::uint8_t value) {
    config::ConfigParameter image;
    image.fill(value);
    return image;
}

// One after the other on the same controls: each must read back as it was shown, whatever the
// image before it left in the controls.
TEST(SettingsBinding, EveryImageReadsBackAsItWasShown) {
    using namespace config::offset;
    // clang-format off
    const std::vector<std::pair<std::string, config::ConfigParameter>> images = {
        {"default",                config::DefaultConfig},
        {"all 0xFF",               filled(0xFF)},
        {"all zero",               filled(0x00)},
        {"alt keypress 7",         withBytes({{KeypressMode, 7}})},
        {"key map keypress",       withBytes({{KeypressMode, 0}})},
        {"codes of no entry",      withBytes({{TrackIdModes, 0x5C}, {TrackErrorMode, 9}, {AddEnterMode, 3}})},
        {"random 1",               randomImage(1)},
        {"random 2",               randomImage(2)},
        {"every text byte, first", imagesHoldingEveryTextByte().at(0)},
        {"every text byte, last",  imagesHoldingEveryTextByte().at(1)},
        {"default again",          config::DefaultConfig},
    };
    // clang-format on
    PlainControls controls;
    for (const auto& [name, image] : images) {
        SCOPED_TRACE(name);
        const config::Settings shown = config::decodeSettings(image);
        form::showSettings(controls, shown);
        EXPECT_EQ(form::readSettings(controls), shown);
        // Exactly one button of the pair is checked.
        EXPECT_NE(controls.checks.at("RadioButtonALTKEY"), controls.checks.at("RadioButtonMAPKEY"));
    }
}

TEST(SettingsBinding, CheckingOneRadioButtonClearsTheOther) {
    PlainControls controls;
    form::showSettings(controls,
                       config::decodeSettings(withBytes({{config::offset::KeypressMode, 1}})));
    ASSERT_TRUE(controls.checks.at("RadioButtonALTKEY"));

    config::Settings settings = config::decodeSettings(config::DefaultConfig);
    form::showSettings(controls, settings);
    EXPECT_TRUE(controls.checks.at("RadioButtonMAPKEY"));
    EXPECT_FALSE(controls.checks.at("RadioButtonALTKEY"));

    // Neither on: the pair keeps what it showed, as a pair of radio buttons cannot show that.
    settings["RadioButtonMAPKEY"] = false;
    form::showSettings(controls, settings);
    EXPECT_TRUE(controls.checks.at("RadioButtonMAPKEY"));
    EXPECT_FALSE(controls.checks.at("RadioButtonALTKEY"));
}

TEST(SettingsBinding, AListIndexOfNoEntrySelectsNone) {
    config::Settings settings = config::decodeSettings(config::DefaultConfig);
    settings["ComboBoxError"] = 4;
    settings["ComboBoxEnter"] = 3; // the fourth entry, whose text is empty
    settings["ComboBoxTK1"] = -7;
    PlainControls controls;
    form::showSettings(controls, settings);
    EXPECT_EQ(controls.lists.at("ComboBoxError"), -1);
    EXPECT_EQ(controls.lists.at("ComboBoxEnter"), 3);
    EXPECT_EQ(controls.lists.at("ComboBoxTK1"), -1);
    EXPECT_EQ(controls.lists.at("ComboBoxTK2"), 1);
}

TEST(SettingsBinding, TextsTravelAsWindows1252) {
    config::Settings settings = config::decodeSettings(config::DefaultConfig);
    settings["EditPrefixJIS2"] = std::string("\x80\xE9\x81", 3);
    PlainControls controls;
    form::showSettings(controls, settings);
    EXPECT_EQ(controls.texts.at("EditPrefixJIS2"), u"\u20AC\u00E9\u0081");

    controls.texts.at("EditErrorStr") = u"\u00C4\u20AC\u4E2D";
    EXPECT_EQ(form::readSettings(controls).text("EditErrorStr"), "\xC4\x80?");
}

} // namespace

// The udev rule and the metainfo's modaliases name exactly the devices that discovery takes for
// the reader: a rule that matched more would hand other devices to the user at the seat, one that
// matched less would leave a reader that only root can open.
#include "reader/ReaderConnection.h"

#include <gtest/gtest.h>

#include <fnmatch.h>

#include <filesystem>
#include <fstream>
#include <iomanip>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string readFile(const char* path) {
    std::ifstream in(path);
    EXPECT_TRUE(in) << "cannot read " << path;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string hex4(unsigned value, bool upper) {
    std::ostringstream text;
    text << std::hex << std::setw(4) << std::setfill('0')
         << (upper ? std::uppercase : std::nouppercase) << value;
    return text.str();
}

// A udev match value: shell patterns separated by '|', any of which may match.
bool udevMatches(const std::string& patterns, const std::string& value) {
    std::istringstream alternatives(patterns);
    std::string pattern;
    while (std::getline(alternatives, pattern, '|'))
        if (fnmatch(pattern.c_str(), value.c_str(), 0) == 0)
            return true;
    return false;
}

// The one rule of the file, as its keys (with their operators) and values.
std::multimap<std::string, std::string> ruleKeys(const std::string& text) {
    std::vector<std::string> rules;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (line.find_first_not_of(" \t") != std::string::npos && line[0] != '#')
            rules.push_back(line);
    EXPECT_EQ(rules.size(), 1u) << "the file should hold one rule";

    std::multimap<std::string, std::string> keys;
    if (rules.empty())
        return keys;
    static const std::regex pair(
        R"re(\s*([A-Z_]+(?:\{[^}]*\})?)\s*(==|!=|\+=|-=|:=|=)\s*"([^"]*)"\s*(,|$))re");
    std::string rest = rules.front();
    std::smatch match;
    while (!rest.empty() &&
           std::regex_search(rest, match, pair, std::regex_constants::match_continuous)) {
        keys.emplace(match[1].str() + match[2].str(), match[3].str());
        rest = match.suffix();
    }
    EXPECT_TRUE(rest.empty()) << "cannot read the rule from: " << rest;
    return keys;
}

std::vector<std::string> modaliases(const std::string& metainfo) {
    static const std::regex element(R"(<modalias>\s*([^<\s]*)\s*</modalias>)");
    std::vector<std::string> found;
    for (auto it = std::sregex_iterator(metainfo.begin(), metainfo.end(), element);
         it != std::sregex_iterator(); ++it)
        found.push_back((*it)[1].str());
    return found;
}

// The modalias the kernel gives a USB device: ids in upper-case hex, then the device's release
// and its class codes.
std::string usbModalias(unsigned vendor, unsigned product) {
    return "usb:v" + hex4(vendor, true) + "p" + hex4(product, true) +
           "d0100dc00dsc00dp00ic03isc00ip00in00";
}

constexpr unsigned ReaderVendor = 0x0801;

// Every product of the reader's vendor, and every vendor with the products the rule names for
// it: a rule's vendor and product tests are independent, so this covers all pairs that matter.
template <typename Check> void forEachIdentityThatMatters(Check check) {
    for (unsigned product = 0; product <= 0xFFFF; ++product)
        check(ReaderVendor, product);
    for (unsigned vendor = 0; vendor <= 0xFFFF; ++vendor)
        for (unsigned product : {0x0001u, 0x0002u, 0x0003u, 0x0009u, 0x000Eu, 0x0004u})
            check(vendor, product);
}

TEST(UdevRule, IsReadBeforeTheSeatRulesApplyUaccess) {
    const std::string name = std::filesystem::path(UDEV_RULE_FILE).filename().string();
    ASSERT_TRUE(std::regex_match(name, std::regex(R"([0-9][0-9]-.*\.rules)"))) << name;
    EXPECT_LT(std::stoi(name.substr(0, 2)), 73) << "uaccess must be tagged before 73-seat-late";
}

TEST(UdevRule, GrantsTheSeatAccessToHidrawOnly) {
    const auto keys = ruleKeys(readFile(UDEV_RULE_FILE));
    ASSERT_EQ(keys.count("SUBSYSTEM=="), 1u);
    EXPECT_EQ(keys.find("SUBSYSTEM==")->second, "hidraw");
    ASSERT_EQ(keys.count("TAG+="), 1u);
    EXPECT_EQ(keys.find("TAG+=")->second, "uaccess");
    // Access comes from the seat's ACL alone: no mode, owner or group for everyone else.
    for (const char* key : {"MODE=", "MODE:=", "GROUP=", "GROUP:=", "OWNER=", "OWNER:="})
        EXPECT_EQ(keys.count(key), 0u) << key;
}

TEST(UdevRule, MatchesExactlyTheReaderIdentities) {
    const auto keys = ruleKeys(readFile(UDEV_RULE_FILE));
    ASSERT_EQ(keys.count("ATTRS{idVendor}=="), 1u);
    ASSERT_EQ(keys.count("ATTRS{idProduct}=="), 1u);
    const std::string vendors = keys.find("ATTRS{idVendor}==")->second;
    const std::string products = keys.find("ATTRS{idProduct}==")->second;

    int mismatches = 0;
    forEachIdentityThatMatters([&](unsigned vendor, unsigned product) {
        // sysfs shows the ids in lower-case hex.
        const bool matches = udevMatches(vendors, hex4(vendor, false)) &&
                             udevMatches(products, hex4(product, false));
        if (matches != reader::isReaderIdentity(vendor, product) && ++mismatches <= 5)
            ADD_FAILURE() << hex4(vendor, false) << ":" << hex4(product, false)
                          << (matches ? " matched by the rule" : " not matched by the rule");
    });
    EXPECT_EQ(mismatches, 0);
}

TEST(Metainfo, ModaliasesMatchExactlyTheReaderIdentities) {
    const std::vector<std::string> patterns = modaliases(readFile(METAINFO_FILE));
    ASSERT_FALSE(patterns.empty());

    int mismatches = 0;
    forEachIdentityThatMatters([&](unsigned vendor, unsigned product) {
        const std::string device = usbModalias(vendor, product);
        bool matches = false;
        for (const std::string& pattern : patterns)
            matches = matches || fnmatch(pattern.c_str(), device.c_str(), 0) == 0;
        if (matches != reader::isReaderIdentity(vendor, product) && ++mismatches <= 5)
            ADD_FAILURE() << device << (matches ? " matched" : " not matched");
    });
    EXPECT_EQ(mismatches, 0);
}

} // namespace

// diff and write agree: a reader and a file differ exactly when writing the file would change the
// reader, over random images and random profiles.

#include "CliTestSupport.h"

#include "cli/Comparison.h"
#include "cli/ConfigFile.h"
#include "profile/ProfileReader.h"
#include "profile/ProfileWriter.h"
#include "tests/profile/ProfileImages.h"

#include <random>
#include <sstream>

namespace {

using config::ConfigParameter;

// A random profile: the settings of a random image, each of its lines kept or left out by chance,
// so that it names some settings and not others.
std::string randomProfile(std::mt19937& random) {
    const ConfigParameter source = randomImage(static_cast<unsigned>(random()));
    std::istringstream full(profile::writeProfile(config::decodeSettings(source)));
    std::bernoulli_distribution keep(0.2);
    std::string text;
    for (std::string line; std::getline(full, line);) {
        const bool setting = line.find(" = ") != std::string::npos && !line.starts_with("format") &&
                             !line.starts_with("version");
        if (!setting || keep(random)) {
            text += line + "\n";
        }
    }
    return text;
}

// A case: the image a reader holds and a file to write over it. Some readers hold an image as the
// window leaves one, some a file's own image; some files are the reader's own profile or image.
struct Case {
    ConfigParameter reader;
    std::string file;
};

// The file as write reads it, without the disk.
cli::ConfigFile configFile(const std::string& content) {
    if (content.starts_with(profile::formatSetting())) {
        return {"case.toml", profile::readProfile(content, "case.toml")};
    }
    ConfigParameter image;
    std::copy(content.begin(), content.end(), image.begin());
    return {"case.bin", image};
}

Case randomCase(std::mt19937& random) {
    ConfigParameter reader = randomImage(static_cast<unsigned>(random()));
    if (random() % 2 == 0) {
        reader = config::reencoded(reader);
    }
    switch (random() % 4) {
    case 0:
        return {reader, randomProfile(random)};
    case 1:
        return {reader, profile::writeProfile(config::decodeSettings(reader))};
    case 2:
        return {reader, bytesOf(reader)};
    default: {
        ConfigParameter other = reader;
        other[random() % config::ConfigSize] ^= static_cast<std::uint8_t>(1u << (random() % 8));
        return {reader, bytesOf(other)};
    }
    }
}

using DiffAndWrite = CliTest;

// In process, over many cases: the comparison diff makes is empty exactly when the image write
// would write equals the reader's.
TEST(DiffAndWriteInProcess, AgreeOverRandomImagesAndFiles) {
    std::mt19937 random(13);
    bool sawSame = false;
    bool sawDifferent = false;
    for (int n = 0; n < 2000; ++n) {
        const Case c = randomCase(random);
        const cli::ConfigFile file = configFile(c.file);

        const ConfigParameter target = cli::targetImage(file, c.reader);
        const bool upToDate = target == c.reader;
        const cli::Differences differences = cli::compareImages(c.reader, target);

        ASSERT_EQ(differences.none(), upToDate) << "case " << n;
        sawSame = sawSame || upToDate;
        sawDifferent = sawDifferent || !upToDate;
    }
    EXPECT_TRUE(sawSame);
    EXPECT_TRUE(sawDifferent);
}

// Against the simulated reader: diff reader FILE exits 0 exactly when write FILE finds the reader
// already up to date, and 1 exactly when it writes.
TEST_F(DiffAndWrite, AgreeOnTheSimulatedReader) {
    ConfigParameter flagBit = config::DefaultConfig;
    flagBit[config::offset::CardTypeFlags] = 0xE1;
    std::vector<Case> cases = {
        {flagBit, bytesOf(config::DefaultConfig)},
        {config::DefaultConfig, bytesOf(flagBit)},
        {flagBit, "format = \"veltrane-profile\"\nversion = 1\n"},
        {config::DefaultConfig, "format = \"veltrane-profile\"\nversion = 1\n"},
    };
    std::mt19937 random(31);
    for (int n = 0; n < 4; ++n) {
        cases.push_back(randomCase(random));
    }

    for (std::size_t n = 0; n < cases.size(); ++n) {
        sim.reset();
        const int device = addReader(cases[n].reader);
        const std::string name = file("case", cases[n].file);

        const RunResult diff = run({"diff", "reader", name});
        const RunResult write = run({"write", name});

        ASSERT_EQ(write.code, 0) << "case " << n << ": " << write.err;
        const bool upToDate = write.out.find("already up to date") != std::string::npos;
        EXPECT_EQ(diff.code, upToDate ? 0 : 1) << "case " << n << ": " << diff.out << diff.err;
        EXPECT_EQ(upToDate, sim.image(device) == cases[n].reader) << "case " << n;
    }
}

} // namespace

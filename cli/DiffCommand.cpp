// veltranectl diff A B: two configurations compared setting by setting, and byte by byte where
// the settings do not explain a difference. A and B are each a profile, a raw image, or "reader"
// for the reader.

#include "cli/CommandLine.h"
#include "cli/Comparison.h"
#include "cli/ConfigFile.h"
#include "cli/Json.h"
#include "cli/ReaderAccess.h"

#include <memory>
#include <optional>

namespace cli {

namespace {

// The word that names the reader in place of a file; "./reader" names a file of that name.
constexpr const char* ReaderSide = "reader";

struct DiffOptions {
    std::string a;
    std::string b;
    bool raw = false;
};

// A side of the comparison: a checked file, or the reader when there is no file.
struct Side {
    std::string name;
    std::optional<ConfigFile> file;
};

Side sideNamed(const std::string& name, FileReading reading) {
    if (name == ReaderSide) {
        return {name, std::nullopt};
    }
    return {name, readConfigFile(name, reading)};
}

// What an image side holds: the reader's image or a raw file's; none for a profile.
std::optional<config::ConfigParameter>
plainImage(const Side& side, const std::optional<config::ConfigParameter>& readerImage) {
    if (!side.file) {
        return readerImage;
    }
    if (const auto* image = std::get_if<config::ConfigParameter>(&side.file->content)) {
        return *image;
    }
    return std::nullopt;
}

void printText(const Console& console, const Differences& differences) {
    for (const std::string& line : differenceLines(differences)) {
        console.out << line << '\n';
    }
    finishOutput(console);
}

Json differencesJson(const Differences& differences) {
    Json settings = Json::array();
    for (const SettingDifference& setting : differences.settings) {
        settings.push_back(settingDifferenceJson(setting, "a", "b"));
    }
    Json bytes = Json::array();
    for (const ByteDifference& byte : differences.bytes) {
        bytes.push_back({{"offset", hexOffset(byte.offset)}, {"a", byte.a}, {"b", byte.b}});
    }
    return Json{{"same", differences.none()}, {"settings", settings}, {"bytes", bytes}};
}

ExitCode diff(Session& session, const DiffOptions& options) {
    // Both files are read and checked before the reader is touched.
    const FileReading reading = options.raw ? FileReading::RawImage : FileReading::ByContent;
    const Side a = sideNamed(options.a, reading);
    const Side b = sideNamed(options.b, reading);

    Json result = Json{{"a", a.name}, {"b", b.name}};
    std::optional<config::ConfigParameter> readerImage;
    if (!a.file || !b.file) {
        const reader::ReaderCandidate chosen = chooseReader(session);
        withReader(session, chosen, [&] { readerImage = readImage(session, chosen); });
        result["reader"] = readerJson(chosen);
    }

    // A profile holds settings only, so it is laid over an image as writing it would be: over
    // the other side's when that is an image, so that only the settings the profile names and
    // the bytes every write normalises can differ; over the default image when both sides are
    // profiles.
    const auto plainA = plainImage(a, readerImage);
    const auto plainB = plainImage(b, readerImage);
    const config::ConfigParameter imageA =
        plainA ? *plainA : targetImage(*a.file, plainB.value_or(config::DefaultConfig));
    const config::ConfigParameter imageB =
        plainB ? *plainB : targetImage(*b.file, plainA.value_or(config::DefaultConfig));

    // Every byte is compared, so that the reader and a file differ exactly when writing the
    // file would change the reader.
    const Differences differences = compareImages(imageA, imageB);
    if (session.options().json) {
        result.update(differencesJson(differences));
        printJson(session.console(), result);
    } else {
        printText(session.console(), differences);
    }
    return differences.none() ? ExitCode::Success : ExitCode::Differ;
}

} // namespace

void addDiffCommand(CommandLine& commands) {
    auto options = std::make_shared<DiffOptions>();
    CLI::App& command =
        commands.add("diff", "Compare two configurations (files or \"reader\")",
                     [options](Session& session) { return diff(session, *options); });
    command.add_option("A", options->a, "A profile, a raw image or \"reader\"")->required();
    command.add_option("B", options->b, "A profile, a raw image or \"reader\"")->required();
    command.add_flag("--raw", options->raw,
                     "Take the files as raw 512-byte images, whatever they hold");
}

} // namespace cli

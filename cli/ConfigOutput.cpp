/*
 * Turns a configuration image into a file's content and sends it where -o says. The constructor
 * opens the target first, or refuses a raw image bound for a terminal. write then builds the
 * content, commits it to the file if one was opened, and prints either a JSON report or the
 * content itself on stdout. Whether file_ is set or empty decides between file and stdout in both
 * steps.
 */
#include "cli/ConfigOutput.h"

#include "cli/Failure.h"
#include "profile/ProfileWriter.h"

#include <system_error>

namespace cli {

namespace {

// The content of a configuration file of that form.
std::string fileContent(const config::ConfigParameter& image, FileForm form,
                        const std::string& heading) {
    // A raw file is the image's bytes unchanged, one char per byte.
    if (form == FileForm::Raw) {
        return std::string(image.begin(), image.end());
    }
    return profile::writeExplainedProfile(config::decodeSettings(image), heading);
}

} // namespace

ConfigOutput::ConfigOutput(Session& session, const std::string& path, FileForm form)
    : session_(session)
    , form_(form) {
    // An empty path and "-" both mean stdout. The raw-on-terminal check is skipped under --json,
    // because then stdout gets JSON rather than the image's bytes.
    if (!path.empty() && path != StdoutName) {
        try {
            file_.emplace(path);
        } catch (const std::system_error& error) {
            throw Failure(ExitCode::BadUsage, error.what());
        }
    } else if (form == FileForm::Raw && !session.options().json &&
               session.console().outIsTerminal) {
        throw Failure(ExitCode::BadUsage,
                      "a raw image is not for a terminal: name a file with -o FILE, or redirect "
                      "stdout");
    }
}

void ConfigOutput::write(const config::ConfigParameter& image, const std::string& heading,
                         Json result) {
    const std::string content = fileContent(image, form_, heading);
    if (file_) {
        try {
            file_->commit(content);
        } catch (const std::system_error& error) {
            throw Failure(ExitCode::BadUsage, error.what());
        }
    }
    // Under --json the content itself never reaches stdout. Without a file it is written nowhere,
    // and the image travels only as the "settings" and "image" that configurationJson adds to
    // result.
    if (session_.options().json) {
        result["format"] = form_ == FileForm::Raw ? "raw" : "profile";
        // "output" is null when no file was written, so a script can tell the two cases apart.
        result["output"] = file_ ? Json(file_->target().string()) : Json(nullptr);
        result.update(configurationJson(image));
        printJson(session_.console(), result);
    } else if (!file_) {
        session_.console().out << content;
        finishOutput(session_.console());
    }
}

} // namespace cli

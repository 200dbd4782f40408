// Writes the C++ source of app::windowIconRenders() from the icon's PNG renders, so that the
// window starts without decoding them:
//   veltrane_window_icon_pixels OUTPUT.cpp RENDER.png...
#include <QFile>
#include <QImage>
#include <QImageReader>

#include <cstdio>
#include <string>

namespace {

// Writes one render as a 16-byte-aligned array named render<index>, eight pixels to a line, and
// returns false without writing anything for a null image (a failed read) or one that is not
// square.
bool writeRender(FILE* out, int index, const QImage& image) {
    if (image.isNull() || image.width() != image.height()) {
        return false;
    }
    // The pixels are converted to premultiplied ARGB so the generated words can be used as they
    // are, and each scan line is read as width 32-bit words.
    const QImage pixels = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    std::fprintf(out, "alignas(16) const std::uint32_t render%d[] = {", index);
    for (int y = 0; y < pixels.height(); ++y) {
        const auto* const row = reinterpret_cast<const std::uint32_t*>(pixels.constScanLine(y));
        for (int x = 0; x < pixels.width(); ++x) {
            std::fprintf(out, "%s0x%08xu,", x % 8 == 0 ? "\n" : " ", static_cast<unsigned>(row[x]));
        }
    }
    std::fprintf(out, "\n};\n\n");
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s OUTPUT.cpp RENDER.png...\n", argv[0]);
        return 2;
    }
    const std::string output = argv[1];
    // The source is written under a ".part" name and renamed only when complete, so a failed run
    // never leaves a half-written file under the output's name.
    const std::string partial = output + ".part";
    FILE* const out = std::fopen(partial.c_str(), "w");
    if (!out) {
        std::perror(partial.c_str());
        return 1;
    }
    std::fprintf(out, "// Made by veltrane_window_icon_pixels from the icon's PNG renders.\n"
                      "#include \"WindowIcon.h\"\n\nnamespace app {\nnamespace {\n\n");
    QList<int> sizes;
    for (int i = 2; i < argc; ++i) {
        QImageReader png(QFile::decodeName(argv[i]), "png");
        const QImage image = png.read();
        // Render indices count from 0 at argv[2], so render0, render1 and so on match the table
        // written below, and sizes keeps each width at the same index.
        if (!writeRender(out, i - 2, image)) {
            std::fprintf(stderr, "%s: not a square PNG: %s\n", argv[i],
                         qPrintable(png.errorString()));
            std::fclose(out);
            std::remove(partial.c_str());
            return 1;
        }
        sizes << image.width();
    }
    std::fprintf(out, "const IconRender renders[] = {\n");
    for (int i = 0; i < sizes.size(); ++i) {
        std::fprintf(out, "    {%d, render%d},\n", sizes[i], i);
    }
    std::fprintf(out, "};\n\n} // namespace\n\n"
                      "std::span<const IconRender> windowIconRenders() { return renders; }\n\n"
                      "} // namespace app\n");
    // A failed close can mean buffered output was lost, so it fails the run just as a failed
    // rename does, and the partial file is removed.
    if (std::fclose(out) != 0 || std::rename(partial.c_str(), output.c_str()) != 0) {
        std::perror(output.c_str());
        std::remove(partial.c_str());
        return 1;
    }
    return 0;
}

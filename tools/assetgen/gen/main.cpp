// wf_assetgen OUTPUT_DIR [FILE...]
// wf_assetgen --icons ICON_DIR WINDOW_ICON_SOURCE SIZE...
//
// Writes the game's generated images, sounds and music into OUTPUT_DIR, or
// only the named files. With --icons, writes the desktop icons
// (whiskerfoam-SIZE.png, one per SIZE) into ICON_DIR and the window icon's
// pixels as a C++ source. The output depends on nothing but this program: no clock, no
// environment, fixed seeds.

#include "Assets.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace
{
using wf::gen::Bytes;

// Ties an output file name to the function that builds its contents. The table from recipes()
// holds these; main picks entries by name, calls make on each and hands the bytes to writeFile.
// Building the table renders nothing, so asking for one file costs only that file's work.
struct AssetRecipe
{
    const char*            name;
    // Returns the whole encoded file, ready to write. An empty result means failure, and main
    // stops on it.
    std::function<Bytes()> make;
};

// Takes a plain function without arguments, so makeLogo, which needs a font path, calls encodePng
// directly; so does the background, which also passes a row filter.
Bytes png(wf::gen::Rgba8Image (*make)(), int level = 8)
{
    return wf::gen::encodePng(make(), level);
}

// The order here is the order of writing when no files are named. Names must stay unique: main's
// search runs through the whole table and keeps the last match, so an earlier duplicate could not
// be picked by name.
std::vector<AssetRecipe> recipes()
{
    using namespace wf::gen;
    return {
        {"hibiscus.mp3", [] { return encodeMp3Loop(makeMusicLoop()); }},
        {"pop.wav", [] { return encodeWav(makePopSound()); }},
        {"shine.ogg", [] { return encodeOgg(makeShineSound(), 1001); }},
        {"click2.wav", [] { return encodeWav(makeClickSound()); }},
        {"purrmeow.ogg", [] { return encodeOgg(makeMeowSound(), 1002); }},
        {"grab.ogg", [] { return encodeOgg(makeGrabSound(), 1003); }},
        {"drop.ogg", [] { return encodeOgg(makeDropSound(), 1004); }},
        {"scratch.ogg", [] { return encodeOgg(makeScratchSound(), 1005); }},
        {"buy.ogg", [] { return encodeOgg(makeBuySound(), 1006); }},
        {"explosion.ogg", [] { return encodeOgg(makeExplosionSound(), 1007); }},
        {"makebomb.ogg", [] { return encodeOgg(makeFuseSound(), 1008); }},
        {"hex.ogg", [] { return encodeOgg(makeHexSound(), 1009); }},
        {"bubble2.png", [] { return png(makeBubble); }},
        {"bubble3.png", [] { return png(makeStarBubble); }},
        {"cat.png", [] { return png(makeCat); }},
        {"unicat.png", [] { return png(makeUnicat); }},
        {"devilcat.png", [] { return png(makeDevilcat); }},
        {"catpaw.png", [] { return png(makeCatPaw); }},
        {"unicatpaw.png", [] { return png(makeUnicatPaw); }},
        {"devilcatpaw.png", [] { return png(makeDevilcatPaw); }},
        {"particle.png", [] { return png(makeParticle); }},
        {"starparticle.png", [] { return png(makeStarParticle); }},
        {"fireparticle.png", [] { return png(makeFireParticle); }},
        {"hexparticle.png", [] { return png(makeHexParticle); }},
        {"witchcat.png", [] { return png(makeWitchcat); }},
        {"witchcatpaw.png", [] { return png(makeWitchcatPaw); }},
        {"astromeow.png", [] { return png(makeAstromeow); }},
        {"bomb.png", [] { return png(makeBomb); }},
        {"logo.png", [] { return encodePng(makeLogo(WF_ASSETGEN_FONT), 8); }},
        // The one big image: a light level and a fixed row filter keep the
        // build quick.
        {"background.png", [] { return encodePng(makeBackground(), 3, 1); }},
    };
}

// The size the window carries; a window manager scales it for title bars
// and switchers.
constexpr int windowIconSize = 64;

bool writeFile(const std::filesystem::path& path, const Bytes& bytes)
{
    // Binary mode keeps newline translation from altering the encoded bytes; truncation leaves no
    // tail of a longer earlier file.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        std::fprintf(stderr, "failed to write %s\n", path.c_str());
    return static_cast<bool>(out);
}

bool makeDirectory(const std::filesystem::path& dir)
{
    std::error_code ec;
    // The return value is no use as a success test, since it is also false when the directory
    // already exists. Only the error code tells failure apart.
    std::filesystem::create_directories(dir, ec);
    if (ec)
        std::fprintf(stderr, "cannot create %s: %s\n", dir.c_str(), ec.message().c_str());
    return !ec;
}

// Returns the process exit code: 0 when everything is written, 1 for a failed directory or file, 2
// for a bad size.
int writeIcons(const std::filesystem::path& iconDir, const std::filesystem::path& windowIconSource, const std::vector<int>& sizes)
{
    if (!makeDirectory(iconDir) || !makeDirectory(windowIconSource.parent_path()))
        return 1;
    // Drawn once; each icon size, and the window icon, is taken from this same frame.
    const wf::gen::Canvas frame = wf::gen::makeIconFrame();
    for (const int size : sizes)
    {
        // Sizes are checked as they are reached, so "48 0" writes whiskerfoam-48.png before
        // returning 2. Text that is not a number arrives from atoi as 0 and is refused here as
        // well.
        if (size < 1 || size > 1024)
        {
            std::fprintf(stderr, "not an icon size: %d\n", size);
            return 2;
        }
        const std::string name = "whiskerfoam-" + std::to_string(size) + ".png";
        if (!writeFile(iconDir / name, wf::gen::encodePng(wf::gen::iconAt(frame, size), 9)))
            return 1;
    }
    // Written last and at its own fixed size, so it is produced even when the list of sizes is
    // empty.
    return writeFile(windowIconSource, wf::gen::windowIconSource(wf::gen::iconAt(frame, windowIconSize))) ? 0 : 1;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc >= 4 && std::strcmp(argv[1], "--icons") == 0)
    {
        std::vector<int> sizes;
        // Sizes start at index 4, after the switch and the two paths.
        for (int i = 4; i < argc; ++i)
            sizes.push_back(std::atoi(argv[i]));
        return writeIcons(argv[2], argv[3], sizes);
    }
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: %s OUTPUT_DIR [FILE...]\n       %s --icons ICON_DIR WINDOW_ICON_SOURCE SIZE...\n", argv[0],
                     argv[0]);
        return 2;
    }
    const std::filesystem::path outDir = argv[1];
    if (!makeDirectory(outDir))
        return 1;

    const std::vector<AssetRecipe>  all = recipes();
    // Points into all, which must therefore outlive this list and keep its elements in place.
    std::vector<const AssetRecipe*> wanted;
    if (argc == 2)
        for (const AssetRecipe& r : all)
            wanted.push_back(&r);
    // Does nothing when only the directory is given. Otherwise files are queued in command-line
    // order, and a name given twice is made twice.
    for (int i = 2; i < argc; ++i)
    {
        const AssetRecipe* found = nullptr;
        for (const AssetRecipe& r : all)
            if (std::strcmp(r.name, argv[i]) == 0)
                found = &r;
        // Every name is resolved before anything is made, so one unknown name ends the run with no
        // asset written.
        if (!found)
        {
            std::fprintf(stderr, "unknown asset: %s\n", argv[i]);
            return 2;
        }
        wanted.push_back(found);
    }

    // Stops at the first failure; files already written stay in place.
    for (const AssetRecipe* r : wanted)
    {
        const Bytes bytes = r->make();
        if (bytes.empty())
        {
            std::fprintf(stderr, "failed to make %s\n", r->name);
            return 1;
        }
        if (!writeFile(outDir / r->name, bytes))
            return 1;
    }
    return 0;
}

// wf_assetgen OUTPUT_DIR [FILE...]
//
// Writes the game's generated images, sounds and music into OUTPUT_DIR, or
// only the named files. The output depends on nothing but this program:
// no clock, no environment, fixed seeds.

#include "Assets.hpp"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace
{
using wf::gen::Bytes;

struct AssetRecipe
{
    const char*            name;
    std::function<Bytes()> make;
};

Bytes png(wf::gen::Rgba8Image (*make)(), int level = 8)
{
    return wf::gen::encodePng(make(), level);
}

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

bool writeFile(const std::filesystem::path& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: %s OUTPUT_DIR [FILE...]\n", argv[0]);
        return 2;
    }
    const std::filesystem::path outDir = argv[1];
    std::error_code             ec;
    std::filesystem::create_directories(outDir, ec);
    if (ec)
    {
        std::fprintf(stderr, "cannot create %s: %s\n", outDir.c_str(), ec.message().c_str());
        return 1;
    }

    const std::vector<AssetRecipe> all = recipes();
    std::vector<const AssetRecipe*> wanted;
    if (argc == 2)
        for (const AssetRecipe& r : all)
            wanted.push_back(&r);
    for (int i = 2; i < argc; ++i)
    {
        const AssetRecipe* found = nullptr;
        for (const AssetRecipe& r : all)
            if (std::strcmp(r.name, argv[i]) == 0)
                found = &r;
        if (!found)
        {
            std::fprintf(stderr, "unknown asset: %s\n", argv[i]);
            return 2;
        }
        wanted.push_back(found);
    }

    for (const AssetRecipe* r : wanted)
    {
        const Bytes bytes = r->make();
        if (bytes.empty() || !writeFile(outDir / r->name, bytes))
        {
            std::fprintf(stderr, "failed to write %s\n", (outDir / r->name).c_str());
            return 1;
        }
    }
    return 0;
}

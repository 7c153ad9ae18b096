/*
 * Makes the game's pictures and sounds and writes them as PNG and WAV files under an output
 * folder. A list of jobs is built first, each pairing a resource path with a function that paints
 * or composes the asset and saves it. Running then picks the jobs whose paths start with one of
 * the given prefixes and hands them to a job runner with the wanted number of threads. Nothing is
 * drawn while the list is built, so checking the prefixes costs little.
 */
#include "AssetGenerator.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <system_error>

#include "CardFacePainter.h"
#include "IconPainter.h"
#include "JobRunner.h"
#include "LogoPainter.h"
#include "MusicComposer.h"
#include "ParticlePainter.h"
#include "SoundDesigner.h"
#include "TablePainter.h"
#include "UiPainter.h"
#include "WavWriter.h"

namespace cascade::assetgen {

AssetGenerator::AssetGenerator(std::filesystem::path outputDir, const FontLibrary& fonts)
    : out_(std::move(outputDir)), fonts_(fonts) {}

// Painters that need fonts are held by shared pointers copied into the jobs, so they live as long
// as the last job using them. Several threads may call one painter at once, so its painting must
// not change state without a guard.
std::vector<AssetGenerator::Job> AssetGenerator::jobs() const {
    std::vector<Job> list;
    auto faces = std::make_shared<CardFacePainter>(fonts_);
    // Only the adding to the list uses the reference to it; the stored function owns its painter
    // call and the dither flag, so it stays valid after this method returns.
    auto image = [&list](std::string path, std::function<Canvas()> paint, bool dither = false) {
        list.push_back({std::move(path), ".png", [paint = std::move(paint), dither](const std::string& file) {
                            return paint().savePng(file, dither);
                        }});
    };
    auto sound = [&list](std::string path, std::function<SoundBuffer()> make) {
        list.push_back({std::move(path), ".wav", [make = std::move(make)](const std::string& file) {
                            return WavWriter::write(file, make());
                        }});
    };
    // The slowest jobs first (music, back, felt, logo, then the courts), so the quick ones fill the
    // threads around them at the end.
    sound("Sound/Win", [] { return MusicComposer::victory(); });
    auto table = std::make_shared<TablePainter>(fonts_);
    image("Textures/Back", [table] { return table->back(); });
    image(
        "Textures/Felt", [table] { return table->felt(); }, true);
    auto logo = std::make_shared<LogoPainter>(fonts_);
    image("Textures/Logo", [logo] { return logo->paint(); });
    // The app icon for home screens; the game itself never loads it (the browser build's page uses it).
    for (int size : {192, 512})
        image("AppIcon/icon-" + std::to_string(size), [size] { return LogoPainter::icon(size); });
    // Courts come first as the slow ones, then the ace and the plain ranks downwards. The path is
    // suit, then rank: the king of suit 2 becomes Textures/Set/2_13.
    for (int rank : {13, 12, 11, 1, 10, 9, 8, 7, 6, 5, 4, 3, 2})
        for (int suit = 0; suit < 4; ++suit)
            image("Textures/Set/" + std::to_string(suit) + "_" + std::to_string(rank),
                  [faces, suit, rank] { return faces->paint(suit, rank); });
    image("Textures/frame1", [table] { return table->columnSlot(); });
    image("Textures/deck", [table] { return table->stockSlot(); });
    image("Textures/border-back", [table] { return table->foundationSlot(); });
    image("Textures/Shadow", [table] { return table->shadow(); });
    image("Textures/Border",
          [table] { return table->highlight(Color::hex(0xFFF3B0), Color::hex(0xFFB800)); });
    image("Textures/Hint", [table] { return table->highlight(Color::white(), Color::hex(0x7FE6FF)); });
    image("Textures/Focus", [table] { return table->highlight(Color::white(), Color::hex(0x2F7BFF)); });
    // The order must follow the suit numbers, because the same index picks the file name here and
    // the shape in the painter.
    const char* suitNames[] = {"diamond", "heart", "spade", "club"};
    for (int suit = 0; suit < 4; ++suit)
        image(std::string("Textures/Particles/") + suitNames[suit],
              [suit] { return ParticlePainter::suit(suit); });
    image("Textures/Particles/spark", [] { return ParticlePainter::spark(); });
    image("Textures/Particles/star", [] { return ParticlePainter::star(); });
    image("Textures/Particles/dot", [] { return ParticlePainter::dot(); });
    image("UI/Button", [] { return UiPainter::button(); });
    image("UI/Panel", [] { return UiPainter::panel(); });
    image("UI/Circle", [] { return UiPainter::circle(); });
    image("UI/Pixel", [] { return UiPainter::pixel(); });
    for (const std::string& name : IconPainter::names())
        image("UI/Icons/" + name, [name] { return IconPainter::paint(name); });
    // The medals need the fonts and so an instance, unlike the plain shapes above.
    auto ui = std::make_shared<UiPainter>(fonts_);
    image("Sprites/icon_rank_gd", [ui] { return ui->medal(UiPainter::Medal::Gold); });
    image("Sprites/icon_rank_sr", [ui] { return ui->medal(UiPainter::Medal::Silver); });
    image("Sprites/icon_rank_bn", [ui] { return ui->medal(UiPainter::Medal::Bronze); });
    sound("Sound/Click", [] { return SoundDesigner::click(); });
    sound("Sound/Drop/True", [] { return SoundDesigner::dropTrue(); });
    sound("Sound/Drop/False", [] { return SoundDesigner::dropFalse(); });
    sound("Sound/Flip", [] { return SoundDesigner::flip(); });
    sound("Sound/Pick", [] { return SoundDesigner::pick(); });
    sound("Sound/Slide", [] { return SoundDesigner::slide(); });
    sound("Sound/Suit", [] { return SoundDesigner::suit(); });
    sound("Sound/TurnDeck", [] { return SoundDesigner::turnDeck(); });
    sound("Sound/LoseScore", [] { return SoundDesigner::loseScore(); });
    sound("Sound/WinScore", [] { return SoundDesigner::winScore(); });
    sound("Sound/Ding", [] { return SoundDesigner::ding(); });
    return list;
}

// An empty list of prefixes makes everything. Prefixes are plain text, not folders: Sound/Win
// picks both Sound/Win and Sound/WinScore.
bool AssetGenerator::run(const std::vector<std::string>& prefixes, unsigned threads) const {
    // The tasks below refer to entries of this vector, so it must stay alive and unchanged until
    // the runner is done.
    const std::vector<Job> all = jobs();
    std::vector<std::function<bool()>> tasks;
    // All prefixes are checked before any work starts, so a mistyped one fails without writing a
    // file.
    for (const auto& p : prefixes) {
        const bool known = std::any_of(all.begin(), all.end(),
                                       [&](const Job& j) { return j.resourcePath.rfind(p, 0) == 0; });
        if (!known) {
            std::fprintf(stderr, "no asset's resource path starts with %s\n", p.c_str());
            return false;
        }
    }
    for (const Job& job : all) {
        // Going through the jobs, not the prefixes, keeps the slowest-first order and adds a job
        // once even if two prefixes match it.
        const bool wanted =
            prefixes.empty() || std::any_of(prefixes.begin(), prefixes.end(), [&](const std::string& p) {
                return job.resourcePath.rfind(p, 0) == 0;
            });
        if (!wanted) continue;
        tasks.push_back([this, &job] {
            const std::filesystem::path file = out_ / (job.resourcePath + job.extension);
            std::error_code ec;
            // A folder that exists already is no error, which matters because many jobs share one
            // and may run at the same time.
            std::filesystem::create_directories(file.parent_path(), ec);
            if (ec) {
                std::fprintf(stderr, "cannot create %s: %s\n", file.parent_path().c_str(),
                             ec.message().c_str());
                return false;
            }
            return job.make(file.string());
        });
    }
    return JobRunner::runAll(tasks, threads);
}

}  // namespace cascade::assetgen

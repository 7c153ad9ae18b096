// A bare SDL2 program: opens a 1280x720 window with SDL's default accelerated renderer (OpenGL; on Mesa's
// software rasteriser where there is no GPU driver), draws one line of TTF text and presents it, then writes
// "First frame shown" to standard error, as the game logs its first frame.
//   bench_bare_sdl [--frames N]
// With --frames N it goes on redrawing the same picture (clear, the text, present) as fast as it can, N
// frames in all, and prints the CPU time of one such frame: the cost of a plain redraw. Run it with
// SDL_VIDEODRIVER=dummy for the headless floor.
#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void draw(SDL_Renderer* renderer, SDL_Texture* text, int w, int h) {
    SDL_SetRenderDrawColor(renderer, 20, 90, 50, 255);
    SDL_RenderClear(renderer);
    const SDL_Rect at{(1280 - w) / 2, (720 - h) / 2, w, h};
    SDL_RenderCopy(renderer, text, nullptr, &at);
    SDL_RenderPresent(renderer);
}

}  // namespace

int main(int argc, char** argv) {
    int frames = 1;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) frames = std::max(1, std::atoi(argv[++i]));
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0 || TTF_Init() != 0) {
        std::fprintf(stderr, "SDL could not start: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* window = SDL_CreateWindow("Bare SDL2", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1280,
                                          720, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    SDL_Renderer* renderer =
        window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC)
               : nullptr;
    if (!renderer && window) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    TTF_Font* font = TTF_OpenFont(CASCADE_FONT_DIR "/DejaVuSans.ttf", 32);
    SDL_Surface* surface =
        font ? TTF_RenderUTF8_Blended(font, "Bare SDL2: one line of text", SDL_Color{255, 255, 255, 255})
             : nullptr;
    SDL_Texture* text = renderer && surface ? SDL_CreateTextureFromSurface(renderer, surface) : nullptr;
    if (!text) {
        std::fprintf(stderr, "Window, renderer or text failed: %s\n", SDL_GetError());
        return 1;
    }
    const int w = surface->w, h = surface->h;
    SDL_FreeSurface(surface);
    draw(renderer, text, w, h);
    std::fprintf(stderr, "First frame shown\n");
    const double loopStart = cpuSeconds();
    for (int frame = 1; frame < frames; ++frame) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
        }
        draw(renderer, text, w, h);
    }
    if (frames > 1)
        std::printf("plain redraw: %.3f ms of CPU a frame over %d frames\n",
                    (cpuSeconds() - loopStart) * 1000.0 / (frames - 1), frames - 1);
    SDL_DestroyTexture(text);
    TTF_CloseFont(font);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    TTF_Quit();
    SDL_Quit();
    return 0;
}

// The yardstick for the game's start-up: a bare SDL2 program that does what the headless game's
// display does at start — start SDL video, make a software renderer on a screen-sized surface —
// and presents one cleared frame, prints the time it did, then quits. bench/startup_compare.sh
// runs it next to the game. With --window it opens a real window instead, with the renderer the
// game's window asks for (accelerated, render targets, vsync; software if there is none), and
// prints the time its first frame was presented (startup_compare.sh --window, under Xvfb).
//
//   bare_sdl_window [--window] [WIDTH HEIGHT]
#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    const bool windowed = argc > 1 && std::strcmp(argv[1], "--window") == 0;
    if (windowed) {
        --argc;
        ++argv;
    }
    const int w = argc > 2 ? std::atoi(argv[1]) : 1080;
    const int h = argc > 2 ? std::atoi(argv[2]) : 1920;
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "bare_sdl_window: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* window = nullptr;
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
    if (windowed) {
        window = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                  SDL_WINDOW_SHOWN | SDL_WINDOW_ALLOW_HIGHDPI);
        if (window)
            renderer = SDL_CreateRenderer(
                window, -1,
                SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE | SDL_RENDERER_PRESENTVSYNC);
        if (window && !renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    } else {
        surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        renderer = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
    }
    if (!renderer) {
        std::fprintf(stderr, "bare_sdl_window: %s\n", SDL_GetError());
        return 1;
    }
    SDL_SetRenderDrawColor(renderer, 255, 233, 241, 255);
    SDL_RenderClear(renderer);
    SDL_RenderPresent(renderer);
    // The moment the frame is out, in the form the game's print-time command uses.
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    std::printf("time %lld\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::microseconds>(now).count()));
    std::fflush(stdout);
    SDL_DestroyRenderer(renderer);
    if (surface) SDL_FreeSurface(surface);
    if (window) SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}

// Wardrobe Studio: the game binary. Without options it opens a window; with --headless --script it
// runs the real game with no display at a fixed time step, driven by a script.
#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

#include "ScriptRunner.h"
#include "ads/AdsComponents.h"
#include "engine/Device.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/Resources.h"
#include "platform/DataFolder.h"
#include "platform/DesktopOpen.h"
#include "platform/PictureFiles.h"
#include "book/BookComponents.h"
#include "dress/DressComponents.h"
#include "dress/DressPanel.h"
#include "room/RoomComponents.h"
#include "shell/PanelController.h"
#include "shell/ShellComponents.h"

namespace {
const char* kUsage =
    "usage: wardrobe [--headless --script FILE] [--data-dir DIR] [--lang N] [--screen WxH] [--dpi D]\n"
    "                [--seed S] [--res DIR] [--log-level debug|info|warning|error] [--no-java]\n"
    "                [--pictures-dir DIR] [--open-with PROGRAM]\n";

struct Options {
    bool headless = false;
    bool noJava = false;
    std::string script, dataDir, resDir, picturesDir, openWith;
    std::optional<int> lang;
    std::optional<int> width, height;
    std::optional<float> dpi;
    std::optional<uint32_t> seed;
    engine::LogLevel logLevel = engine::LogLevel::Info;
};

bool ParseInt(const std::string& s, long long lo, long long hi, long long& out) {
    try {
        size_t used = 0;
        out = std::stoll(s, &used);
        return used == s.size() && out >= lo && out <= hi;
    } catch (...) {
        return false;
    }
}

std::optional<Options> Parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= argc) {
                std::cerr << "wardrobe: " << a << " needs a value\n";
                return std::nullopt;
            }
            return std::string(argv[++i]);
        };
        long long n = 0;
        if (a == "--headless") {
            o.headless = true;
        } else if (a == "--no-java") {
            o.noJava = true;
        } else if (a == "--help" || a == "-h") {
            std::cout << kUsage;
            std::exit(0);
        } else if (a == "--script" || a == "--data-dir" || a == "--res" || a == "--lang" || a == "--screen" ||
                   a == "--dpi" || a == "--seed" || a == "--log-level" || a == "--pictures-dir" ||
                   a == "--open-with") {
            auto v = value();
            if (!v) return std::nullopt;
            if (a == "--script") o.script = *v;
            else if (a == "--data-dir") o.dataDir = *v;
            else if (a == "--res") o.resDir = *v;
            else if (a == "--pictures-dir") o.picturesDir = *v;
            else if (a == "--open-with") o.openWith = *v;
            else if (a == "--log-level") {
                if (!engine::Log::ParseLevel(*v, o.logLevel)) {
                    std::cerr << "wardrobe: --log-level takes debug, info, warning or error\n";
                    return std::nullopt;
                }
            }
            else if (a == "--lang") {
                if (!ParseInt(*v, 0, 42, n)) { std::cerr << "wardrobe: --lang takes 0..42\n"; return std::nullopt; }
                o.lang = static_cast<int>(n);
            } else if (a == "--seed") {
                if (!ParseInt(*v, 0, 4294967295LL, n)) { std::cerr << "wardrobe: bad --seed\n"; return std::nullopt; }
                o.seed = static_cast<uint32_t>(n);
            } else if (a == "--dpi") {
                try {
                    o.dpi = std::stof(*v);
                } catch (...) {
                }
                if (!o.dpi || *o.dpi <= 0) { std::cerr << "wardrobe: bad --dpi\n"; return std::nullopt; }
            } else {
                long long w = 0, h = 0;
                const auto x = v->find('x');
                if (x == std::string::npos || !ParseInt(v->substr(0, x), 16, 8192, w) ||
                    !ParseInt(v->substr(x + 1), 16, 8192, h)) {
                    std::cerr << "wardrobe: --screen takes WxH, e.g. 1080x1920\n";
                    return std::nullopt;
                }
                o.width = static_cast<int>(w);
                o.height = static_cast<int>(h);
            }
        } else {
            std::cerr << "wardrobe: unknown option " << a << "\n" << kUsage;
            return std::nullopt;
        }
    }
    if (o.headless && o.script.empty()) {
        std::cerr << "wardrobe: --headless needs --script FILE\n";
        return std::nullopt;
    }
    return o;
}

std::string FindResources(const std::string& given, const char* argv0) {
    if (!given.empty()) return given;
    // Next to the binary first (an installed game), then the build's own folder.
    std::error_code ec;
    auto exe = std::filesystem::canonical("/proc/self/exe", ec);
    if (!ec) {
        auto beside = exe.parent_path() / "res";
        if (std::filesystem::is_directory(beside, ec)) return beside.string();
    }
    (void)argv0;
    return WARDROBE_DEFAULT_RES;
}
}  // namespace

int main(int argc, char** argv) {
    auto options = Parse(argc, argv);
    if (!options) return 2;
    engine::Log::SetLevel(options->logLevel);

    engine::EngineConfig config;
    config.headless = options->headless;
    config.fixedStep = options->headless;
    config.resourceRoot = FindResources(options->resDir, argv[0]);
    if (options->headless) {
        config.width = options->width.value_or(1080);
        config.height = options->height.value_or(1920);
    } else {
        // A phone-shaped window that fits a desktop screen.
        config.width = options->width.value_or(540);
        config.height = options->height.value_or(960);
    }
    config.dpi = options->dpi.value_or(options->headless ? 420.f : 160.f);
    if (options->lang) engine::Device::SetLanguageOverride(*options->lang);
    if (options->seed) engine::Random::SetSeed(*options->seed);
    if (!options->dataDir.empty()) platform::SetPersistentDataPath(options->dataDir);
    if (!options->picturesDir.empty()) platform::SetPicturesFolder(options->picturesDir);
    if (!options->openWith.empty()) platform::SetOpenCommand(options->openWith);

    RegisterBookComponents();
    RegisterDressComponents();
    RegisterRoomComponents();
    RegisterShellComponents();
    RegisterAdsComponents({config.resourceRoot, platform::PersistentDataPath(), options->noJava, {}});
    for (auto& [name, command] : AdsScriptCommands()) ScriptRunner::AddCommand(name, command);
    // Opens the dress screen as another screen would (MODE 0 new, 1 edit character ARG, 2 suit ARG).
    ScriptRunner::AddCommand("dress-open", [](const std::vector<std::string>& args, const std::function<void()>&) {
        if (args.empty()) throw std::runtime_error("dress-open needs MODE [ARG]");
        std::vector<std::any> para{static_cast<DressOpenType>(std::stoi(args[0]))};
        if (args.size() > 1) para.emplace_back(std::stoi(args[1]));
        PanelController::Instance().Open<DressPanel>(std::move(para));
    });
    // Runs frames until the panel NAME is up (at most 600): the frame that returns has drawn it.
    ScriptRunner::AddCommand("wait-panel", [](const std::vector<std::string>& args, const std::function<void()>& frame) {
        if (args.size() != 1) throw std::runtime_error("wait-panel needs a panel class name");
        for (int i = 0; i < 600; ++i) {
            frame();
            if (PanelBase* p = PanelController::Instance().Find(args[0]); p && !p->isCaching) return;
        }
        throw std::runtime_error("no panel " + args[0] + " after 600 frames");
    });
    engine::Engine eng(config);
    if (!eng.Ok()) {
        std::cerr << "wardrobe: " << eng.InitError() << "\n";
        return 1;
    }
    if (options->dpi) engine::Device::SetScreen(eng.ScreenWidth(), eng.ScreenHeight(), *options->dpi);
    if (!eng.LoadScene("Scene/Main")) {
        std::cerr << "wardrobe: the scene Scene/Main could not be loaded from " << config.resourceRoot << "\n";
        return 1;
    }
    if (options->headless) {
        ScriptRunner runner(eng);
        return runner.Run(options->script);
    }
    return eng.Run();
}

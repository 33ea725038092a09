// Wardrobe Studio: the game binary. Without options it opens a window; with --headless --script it
// runs the real game with no display at a fixed time step, driven by a script (which can drive
// the window too).
#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include <nlohmann/json.hpp>
#endif

#include "ScriptRunner.h"
#include "ads/AdsComponents.h"
#include "book/BookComponents.h"
#include "data/CommonData.h"
#include "data/ConstClass.h"
#include "data/GameData.h"
#include "data/LocalDataManager.h"
#include "dress/DressComponents.h"
#include "dress/DressData.h"
#include "dress/DressPanel.h"
#include "dress/DressRole.h"
#include "engine/Audio.h"
#include "engine/Device.h"
#include "engine/Engine.h"
#include "engine/FontSystem.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/Resources.h"
#include "platform/DataFolder.h"
#include "platform/DesktopOpen.h"
#include "platform/DurableStorage.h"
#include "platform/InstanceLock.h"
#include "platform/PictureFiles.h"
#include "room/RoomComponents.h"
#include "shell/PanelController.h"
#include "shell/ShellComponents.h"

namespace {
const char* kUsage =
    "usage: wardrobe [--headless] [--script FILE] [--data-dir DIR] [--lang N] [--screen WxH] [--dpi D]\n"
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
            if (a == "--script")
                o.script = *v;
            else if (a == "--data-dir")
                o.dataDir = *v;
            else if (a == "--res")
                o.resDir = *v;
            else if (a == "--pictures-dir")
                o.picturesDir = *v;
            else if (a == "--open-with")
                o.openWith = *v;
            else if (a == "--log-level") {
                if (!engine::Log::ParseLevel(*v, o.logLevel)) {
                    std::cerr << "wardrobe: --log-level takes debug, info, warning or error\n";
                    return std::nullopt;
                }
            } else if (a == "--lang") {
                if (!ParseInt(*v, 0, 42, n)) {
                    std::cerr << "wardrobe: --lang takes 0..42\n";
                    return std::nullopt;
                }
                o.lang = static_cast<int>(n);
            } else if (a == "--seed") {
                if (!ParseInt(*v, 0, 4294967295LL, n)) {
                    std::cerr << "wardrobe: bad --seed\n";
                    return std::nullopt;
                }
                o.seed = static_cast<uint32_t>(n);
            } else if (a == "--dpi") {
                try {
                    o.dpi = std::stof(*v);
                } catch (...) {
                }
                if (!o.dpi || *o.dpi <= 0) {
                    std::cerr << "wardrobe: bad --dpi\n";
                    return std::nullopt;
                }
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

#ifdef __EMSCRIPTEN__
// The page's query string as options: ?lang=40&screen=540x960 reads as --lang 40 --screen 540x960.
// JavaScript: the formatter would split its operators ("===").
// clang-format off
EM_JS(char*, wardrobe_page_options, (), {
    var words = [];
    new URLSearchParams(location.search).forEach(function(value, key) {
        words.push("--" + key);
        if (value !== "") words.push(value);
    });
    var text = words.join("\n");
    var bytes = lengthBytesUTF8(text) + 1;
    var out = _malloc(bytes);
    stringToUTF8(text, out, bytes);
    return out;
});
// clang-format on

// A phone-shaped screen that fits the browser window, in CSS pixels.
// JavaScript: the formatter would split its operators ("===").
// clang-format off
EM_JS(void, wardrobe_page_fit, (int* width, int* height), {
    var h = Math.max(16, Math.floor(window.innerHeight));
    var w = Math.floor(h * 9 / 16);
    if (w > window.innerWidth) {
        w = Math.max(16, Math.floor(window.innerWidth));
        h = Math.floor(w * 16 / 9);
    }
    HEAP32[width >> 2] = w;
    HEAP32[height >> 2] = h;
});
// clang-format on

// The page's own look at what the player has kept, for its console and the browser test: the
// character count from the preference store ("BodySaveSum") and every saved character the game
// reads back from the data folder, as JSON:
//   {"BodySaveSum": 1, "characters": [{"SaveNameID": 1, "NickName": "...", "roleData": [...]}]}
// From the console: JSON.parse(UTF8ToString(Module._wardrobe_saved_characters())).
extern "C" EMSCRIPTEN_KEEPALIVE const char* wardrobe_saved_characters() {
    static std::string text;
    nlohmann::json out{{"BodySaveSum", CommonData::Instance().GameData().BodySaveSum()},
                       {"characters", nlohmann::json::array()}};
    std::error_code ec;
    const std::filesystem::path folder = LocalDataManager::DataPath(ConstClass::BodyDir);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.is_regular_file(ec)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    for (const auto& name : names) {
        const auto role = LocalDataManager::Instance().ReadData<LocalRoleData>(
            std::string(ConstClass::BodyDir) + "/" + name);
        if (!role) {
            out["unreadable"].push_back(name);
            continue;
        }
        nlohmann::json ids = nlohmann::json::array();
        if (role->roleData)
            for (const int32_t id : *role->roleData) ids.push_back(id);
        out["characters"].push_back({{"file", name},
                                     {"SaveNameID", role->SaveNameID},
                                     {"NickName", role->NickName.value_or("")},
                                     {"HairColor", role->HairColor.value_or("")},
                                     {"roleData", ids}});
    }
    text = out.dump();
    return text.c_str();
}

// What is on screen, for the page's measurements and tests: the screens that are up (the
// loading screen among them while one is built), the dress screen's open tab, the worn items, those
// whose pictures are on their way and those that show no picture, as JSON:
//   {"panels": ["DressPanel"], "dressTab": 2, "worn": [1001, 3005], "artOnItsWay": [3005],
//    "wornWithoutPicture": [3005]}
extern "C" EMSCRIPTEN_KEEPALIVE const char* wardrobe_screen_state() {
    static std::string text;
    nlohmann::json panels = nlohmann::json::array();
    for (const auto& [name, weak] : PanelController::Instance().panels)
        if (PanelBase* p = weak.Get(); p && !p->isCaching && p->node() && p->node()->ActiveInHierarchy())
            panels.push_back(name);
    nlohmann::json worn = nlohmann::json::array(), onItsWay = nlohmann::json::array(),
                   withoutPicture = nlohmann::json::array();
    if (DressRole* role = DressRole::_instance) {
        for (const int id : role->WornIds()) worn.push_back(id);
        for (const int id : role->ArtOnItsWay()) onItsWay.push_back(id);
        for (const int id : role->WornWithoutPicture()) withoutPicture.push_back(id);
    }
    text = nlohmann::json{{"panels", panels},
                          {"dressTab", static_cast<int>(DressData::Instance().currentOpenGroup)},
                          {"worn", worn},
                          {"artOnItsWay", onItsWay},
                          {"wornWithoutPicture", withoutPicture}}
               .dump();
    return text.c_str();
}

// The page's font hooks: the language whose CJK face the page fetches (empty: none), and the call
// it makes when a font package has arrived, after which every text finds its faces again.
extern "C" EMSCRIPTEN_KEEPALIVE const char* wardrobe_font_language() {
    return engine::FontSystem::Instance().Language().c_str();
}
extern "C" EMSCRIPTEN_KEEPALIVE void wardrobe_fonts_arrived() {
    engine::FontSystem::Instance().Shutdown();
}
// Called when a package of art has arrived: what was asked for before it came is asked for again.
extern "C" EMSCRIPTEN_KEEPALIVE void wardrobe_art_arrived() {
    DressRole::ArtArrived();
}

// Where the browser build keeps its files: the packaged resources, and the data folder that
// lives in IndexedDB.
constexpr const char* kWebResources = "/res";
constexpr const char* kWebDataFolder = "/data/";
#endif

std::string FindResources(const std::string& given, const char* argv0) {
    if (!given.empty()) return given;
#ifdef __EMSCRIPTEN__
    (void)argv0;
    return kWebResources;
#endif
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

// Builds the engine and the first scene; the engine then runs until the game ends.
int Launch(const Options& options, char** argv) {
    engine::EngineConfig config;
    config.headless = options.headless;
    config.fixedStep = options.headless;
    config.resourceRoot = FindResources(options.resDir, argv[0]);
    config.audioLoadsLater = true;  // the launch begins the loading once the start screen is up
    config.vsyncLater = true;       // and turns on the wait for the display's refresh then
    if (options.headless) {
        config.width = options.width.value_or(1080);
        config.height = options.height.value_or(1920);
    } else {
        // A phone-shaped window that fits a desktop screen (in a browser, the page).
        int w = 540, h = 960;
#ifdef __EMSCRIPTEN__
        wardrobe_page_fit(&w, &h);
#endif
        config.width = options.width.value_or(w);
        config.height = options.height.value_or(h);
    }
    config.dpi = options.dpi.value_or(options.headless ? 420.f : 160.f);
    if (options.lang) engine::Device::SetLanguageOverride(*options.lang);
    if (options.seed) engine::Random::SetSeed(*options.seed);
    if (!options.dataDir.empty()) platform::SetPersistentDataPath(options.dataDir);
    if (!options.picturesDir.empty()) platform::SetPicturesFolder(options.picturesDir);
    if (!options.openWith.empty()) platform::SetOpenCommand(options.openWith);
    // Before anything reads or writes the data folder: a second copy on it ends here.
    if (const std::string& data = platform::PersistentDataPath(); !data.empty()) {
        const platform::InstanceLock lock = platform::LockDataFolder(data);
        if (lock.busy) {
            std::cerr << "wardrobe: " << platform::kAlreadyRunningMessage << " (" << data << ")\n";
            if (!options.headless)
                SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, "Wardrobe Studio",
                                         platform::kAlreadyRunningMessage, nullptr);
            return 3;
        }
        if (!lock.held) engine::Log::Warning("launch: " + lock.error + "; going on without the lock");
        if (platform::DataFolderIsReadOnly())
            engine::Log::Warning("launch: the data folder " + data +
                                 " is read-only: saves and settings are read, "
                                 "but changes will not be kept");
        // What writes of an earlier run left half done: no process will finish them now.
        if (const int stale = LocalDataManager::RemoveStaleStaging(); stale > 0)
            engine::Log::Info("save: removed " + std::to_string(stale) +
                              " unfinished save file(s) of an earlier run");
    }
    if (const int stale = platform::RemoveStalePictureStaging(platform::PicturesFolder()); stale > 0)
        engine::Log::Info("save: removed " + std::to_string(stale) +
                          " unfinished picture file(s) of an earlier run");

    RegisterBookComponents();
    RegisterDressComponents();
    RegisterRoomComponents();
    RegisterShellComponents();
    RegisterAdsComponents({config.resourceRoot, platform::PersistentDataPath(), options.noJava, {}});
    for (auto& [name, command] : AdsScriptCommands()) ScriptRunner::AddCommand(name, command);
    // Opens the dress screen as another screen would (MODE 0 new, 1 edit character ARG, 2 suit ARG).
    ScriptRunner::AddCommand("dress-open",
                             [](const std::vector<std::string>& args, const std::function<void()>&) {
                                 if (args.empty()) throw std::runtime_error("dress-open needs MODE [ARG]");
                                 std::vector<std::any> para{static_cast<DressOpenType>(std::stoi(args[0]))};
                                 if (args.size() > 1) para.emplace_back(std::stoi(args[1]));
                                 PanelController::Instance().Open<DressPanel>(std::move(para));
                             });
    // Runs frames until the panel NAME is up and no loading screen covers it (at most 600): the
    // frame that returns has drawn it.
    ScriptRunner::AddCommand(
        "wait-panel", [](const std::vector<std::string>& args, const std::function<void()>& frame) {
            if (args.size() != 1) throw std::runtime_error("wait-panel needs a panel class name");
            auto up = [](const std::string& name) {
                PanelBase* p = PanelController::Instance().Find(name);
                return p && !p->isCaching;
            };
            for (int i = 0; i < 600; ++i) {
                frame();
                if (up(args[0]) && (args[0] == LoadingPanel::Name() || !up(LoadingPanel::Name()))) return;
            }
            throw std::runtime_error("no panel " + args[0] + " after 600 frames");
        });
    // In a browser the engine outlives this call: the page runs its frames after Run returns.
    // Elsewhere it is gone before the call returns, as everything it uses is still there.
    static std::unique_ptr<engine::Engine> running;
    running = std::make_unique<engine::Engine>(config);
    engine::Engine& eng = *running;
    auto finish = [](int code) {
#ifdef __EMSCRIPTEN__
        if (code != 0) running.reset();
#else
        // Closing the sound device would wait out mixing buffers that only ever carry silence.
        if (running) running->AudioOut().LeaveOpenAtExit();
        running.reset();
#endif
        return code;
    };
    if (!eng.Ok()) {
        std::cerr << "wardrobe: " << eng.InitError() << "\n";
        return finish(1);
    }
    if (options.dpi) engine::Device::SetScreen(eng.ScreenWidth(), eng.ScreenHeight(), *options.dpi);
    if (!eng.LoadScene("Scene/Main")) {
        std::cerr << "wardrobe: the scene Scene/Main could not be loaded from " << config.resourceRoot
                  << "\n";
        return finish(1);
    }
    // A script drives a window too (start-up timed in a real window: bench/startup_compare.sh).
    if (!options.script.empty()) {
        int code = 0;
        {
            ScriptRunner runner(eng);
            code = runner.Run(options.script);
        }
        return finish(code);
    }
    return finish(eng.Run());
}

}  // namespace

int main(int argc, char** argv) {
#ifdef __EMSCRIPTEN__
    // Options come from the page's address; the data folder is the browser's IndexedDB, read in
    // before the game starts.
    std::vector<std::string> words{argv[0]};
    if (char* text = wardrobe_page_options()) {
        std::string all = text;
        free(text);
        size_t at = 0;
        while (!all.empty() && at <= all.size()) {
            const size_t end = std::min(all.find('\n', at), all.size());
            words.push_back(all.substr(at, end - at));
            at = end + 1;
        }
    }
    static std::vector<std::string> keep = std::move(words);
    static std::vector<char*> pageArgv;
    for (auto& w : keep) pageArgv.push_back(w.data());
    argc = static_cast<int>(pageArgv.size());
    argv = pageArgv.data();
#endif
    static auto options = Parse(argc, argv);
    if (!options) return 2;
    engine::Log::SetLevel(options->logLevel);
#ifdef __EMSCRIPTEN__
    if (options->headless) {
        std::cerr << "wardrobe: --headless runs on the desktop build only\n";
        return 2;
    }
    if (options->dataDir.empty()) options->dataDir = kWebDataFolder;
    static char** args = argv;
    platform::MountDurableFolder(options->dataDir, [] {
        if (const int code = Launch(*options, args); code != 0)
            std::cerr << "wardrobe: the game stopped (" << code << ")\n";
    });
    return 0;
#else
    return Launch(*options, argv);
#endif
}

// Save + load of the game's records next to Mono's BinaryFormatter doing the same in the same run:
// a room of 100 placed objects and a character wearing 20 items, each to memory (encode + decode)
// and to a file (the crash-safe save, then a read), printing microseconds per round and ratios.
// Files are also compared with a bare write + fsync + rename of the same bytes (and a plain read
// back), which is as cheap as a save that survives a power cut can be.
//
//   bench_save [FOLDER]   FOLDER on the disk to measure (default: a folder in the build tree)
//
// The C# side is compiled with mcs at run time; without mcs and mono only our figures print.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "data/LocalDataManager.h"
#include "engine/Log.h"
#include "platform/DataFolder.h"

namespace fs = std::filesystem;

namespace {

// The records every side measures: the C# program below builds the very same ones.
LocalRoomData Room() {
    // These values must stay in step with Room() in the C# text below, or the two sides time
    // different work. SaveNameID of the room itself is left alone here, and main loads the room
    // back as RoomSave_0.data.
    LocalRoomData room;
    room.BGID = 20001;
    for (int i = 0; i < 100; ++i) {
        LocalRoomDataItem item;
        // Types cycle through 1 to 5, so 100 objects give 20 of each: i = 0 gets 1, i = 4 gets 5
        // and i = 5 gets 1 again.
        item.type = static_cast<RoomMoveType>(1 + i % 5);
        // Positions run from -300 at i = 0 to 442.5 at i = 99. Steps of 7.5 and 42.25 are exact in
        // a float, so both languages store equal values.
        item.posX = static_cast<float>(i) * 7.5f - 300.0f;
        item.posY = static_cast<float>(i % 10) * -42.25f;
        // Body objects carry ID 0 and put their index in SaveNameID; the others do the reverse,
        // for example 3007 and 0 at i = 7.
        item.ID = item.type == RoomMoveType::Body ? 0 : 3000 + i;
        item.SaveNameID = item.type == RoomMoveType::Body ? i : 0;
        // Only chat objects have text, ending in a character outside ASCII so that string encoding
        // is exercised too. The C# side gives the others null.
        if (item.type == RoomMoveType::Chat) item.Text = "Bubble " + std::to_string(i) + " ✨";
        room.localRoomDataItems->Add(item);
    }
    return room;
}

LocalRoleData Character() {
    LocalRoleData role;
    role.BodyColor = 3;
    role.HairColor = "9A6A4E";
    role.NickName = "Zoë";
    // main reads this record back as BodySave_7.data, so the number here and the one in that file
    // name have to change together.
    role.SaveNameID = 7;
    // The IDs run from 1000 to 2919 in steps of 101.
    for (int i = 0; i < 20; ++i) role.RoleDataIDList().Add(1000 + i * 101);
    return role;
}

const char* const kBenchCs = R"CS(
using System;
using System.Collections.Generic;
using System.Diagnostics;
using System.IO;
using System.Runtime.Serialization.Formatters.Binary;

static class SaveBench
{
    static LocalRoomData Room()
    {
        var room = new LocalRoomData { BGID = 20001 };
        for (int i = 0; i < 100; i++)
        {
            var type = (RoomMoveType)(1 + i % 5);
            room.localRoomDataItems.Add(new LocalRoomDataItem {
                type = type, posX = i * 7.5f - 300.0f, posY = (i % 10) * -42.25f,
                ID = type == RoomMoveType.Body ? 0 : 3000 + i,
                SaveNameID = type == RoomMoveType.Body ? i : 0,
                Text = type == RoomMoveType.Chat ? "Bubble " + i + " \u2728" : null });
        }
        return room;
    }

    static LocalRoleData Character()
    {
        var role = new LocalRoleData { BodyColor = 3, HairColor = "9A6A4E", NickName = "Zo\u00eb", SaveNameID = 7,
                                       roleData = new List<int>() };
        for (int i = 0; i < 20; i++) role.roleData.Add(1000 + i * 101);
        return role;
    }

    // Microseconds per round: the best of five batches, each at least `seconds` / 5 long.
    static double Time(Action round, double seconds)
    {
        for (int i = 0; i < 20; i++) round();
        double best = double.MaxValue;
        for (int batch = 0; batch < 5; batch++)
        {
            var sw = Stopwatch.StartNew();
            long n = 0;
            do { round(); n++; } while (sw.Elapsed.TotalSeconds < seconds / 5);
            best = Math.Min(best, sw.Elapsed.TotalMilliseconds * 1000.0 / n);
        }
        return best;
    }

    static void Measure(string name, object record, string dir, double seconds, double fileSeconds)
    {
        var bf = new BinaryFormatter();
        double memory = Time(() => {
            var ms = new MemoryStream();
            bf.Serialize(ms, record);
            ms.Position = 0;
            bf.Deserialize(ms);
        }, seconds);
        string target = Path.Combine(dir, name + ".data"), temp = Path.Combine(dir, name + ".part");
        double file = Time(() => {
            using (var f = new FileStream(temp, FileMode.Create, FileAccess.Write))
            {
                bf.Serialize(f, record);
                f.Flush(true);
            }
            if (File.Exists(target)) File.Delete(target);
            File.Move(temp, target);
            using (var f = File.OpenRead(target)) bf.Deserialize(f);
        }, fileSeconds);
        Console.WriteLine(name + " memory " + memory.ToString("R"));
        Console.WriteLine(name + " file " + file.ToString("R"));
    }

    static int Main(string[] args)
    {
        double seconds = double.Parse(args[1], System.Globalization.CultureInfo.InvariantCulture);
        double fileSeconds = double.Parse(args[2], System.Globalization.CultureInfo.InvariantCulture);
        Measure("room", Room(), args[0], seconds, fileSeconds);
        Measure("character", Character(), args[0], seconds, fileSeconds);
        return 0;
    }
}
)CS";

// Microseconds per round: the best of five batches, each at least `seconds` / 5 long.
double Time(const std::function<void()>& round, double seconds) {
    using Clock = std::chrono::steady_clock;
    // Untimed rounds first, so that one-off costs such as cold caches and first allocations stay
    // out of the batches.
    for (int i = 0; i < 20; ++i) round();
    // Larger than any real figure, so the first batch always replaces it.
    double best = 1e300;
    for (int batch = 0; batch < 5; ++batch) {
        // The body runs before the check, so n is at least 1 and the division below is defined.
        // The clock is read after each round, and that small cost is part of the result.
        const auto start = Clock::now();
        long n = 0;
        std::chrono::duration<double> elapsed{};
        do {
            round();
            ++n;
            elapsed = Clock::now() - start;
        } while (elapsed.count() < seconds / 5);
        // The fastest batch is the one least disturbed by other programs. A batch of 0.2 s with
        // 50000 rounds gives 0.2 * 1e6 / 50000 = 4 microseconds.
        best = std::min(best, elapsed.count() * 1e6 / static_cast<double>(n));
    }
    return best;
}

// File rounds depend on the disk, which other programs share: ours and the two baselines take
// turns round by round so all three meet the same conditions, and each gives its median.
std::vector<double> Interleaved(const std::vector<std::function<void()>>& rounds, double seconds) {
    using Clock = std::chrono::steady_clock;
    // One list of samples per kind of round, in the order of `rounds`; the medians come back in
    // that same order.
    std::vector<std::vector<double>> times(rounds.size());
    // Ten untimed passes bring every kind of round to a steady state before sampling.
    for (int i = 0; i < 10; ++i)
        for (const auto& r : rounds) r();
    // `seconds` is the budget for all kinds together, not for each. It is checked only after a
    // full pass, so every list ends with the same number of samples and at least one.
    const auto start = Clock::now();
    do {
        for (size_t k = 0; k < rounds.size(); ++k) {
            const auto t0 = Clock::now();
            rounds[k]();
            // The clock is read before push_back runs, so growing the list is not counted in this
            // sample.
            times[k].push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
        }
    } while (std::chrono::duration<double>(Clock::now() - start).count() < seconds);
    std::vector<double> medians;
    for (auto& t : times) {
        // Only the middle element has to be in place, which is cheaper than a full sort. With an
        // even count this takes the upper of the two middle samples: 10, 20, 30, 40 gives index 2,
        // so 30.
        std::nth_element(t.begin(), t.begin() + static_cast<std::ptrdiff_t>(t.size() / 2), t.end());
        medians.push_back(t[t.size() / 2]);
    }
    return medians;
}

// std::exit does not unwind the stack or return to main, so the clean-up at main's end is skipped
// and the folder's files stay on the disk until the next run with that folder clears them.
[[noreturn]] void Die(const std::string& why) {
    std::cerr << "bench_save: " << why << "\n";
    std::exit(1);
}

// The baseline: the same bytes written, synced and renamed into place, then read back; with
// `syncFolder` the folder is synced too, as a save must for the rename itself to survive a power cut.
void BareRound(const std::string& dir, const std::vector<uint8_t>& bytes, bool syncFolder) {
    // Both names are in one folder, so the rename stays within one file system and replaces the
    // old target in a single step.
    const std::string temp = dir + "/bare.part", target = dir + "/bare.data";
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // The order matters: the data reaches the disk before the rename gives it its final name, so
    // the name cannot point at contents that were never flushed. The chain stops at the first
    // failure, and a short write counts as one.
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
        ::fsync(fd) != 0 || ::close(fd) != 0 || ::rename(temp.c_str(), target.c_str()) != 0)
        Die("bare write failed in " + dir);
    if (syncFolder) {
        // The rename changes the folder's entries, not the file, so this sync has to come after
        // it; the file's own fsync does not cover it.
        const int folder = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder < 0 || ::fsync(folder) != 0) Die("cannot sync " + dir);
        ::close(folder);
    }
    // The buffer is allocated afresh in each round, so its cost belongs to the baseline. The bytes
    // were written a moment ago, so the read normally comes from the system's page cache, not the
    // disk.
    std::vector<uint8_t> back(bytes.size());
    fd = ::open(target.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0 ||
        ::read(fd, back.data(), back.size()) != static_cast<ssize_t>(back.size()))
        Die("bare read failed in " + dir);
    ::close(fd);
}

// Returns the full path of the first match in PATH order, or an empty string when no folder has
// the program.
std::string FindProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        const fs::path candidate = fs::path(dir) / name;
        // Empty entries are skipped, so "/opt/bin::/usr/bin" looks in two folders only.
        if (!dir.empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate.string();
    }
    return {};
}

// BinaryFormatter's figures by "<record> <memory|file>", or nothing with the reason printed.
std::map<std::string, double> Formatter(const fs::path& dir, double seconds, double fileSeconds) {
    // Both are needed: mcs compiles the program and mono runs it.
    const std::string mcs = FindProgram("mcs"), mono = FindProgram("mono");
    if (mcs.empty() || mono.empty()) {
        std::cout << "BinaryFormatter: not measured (mcs or mono is not installed)\n";
        return {};
    }
    const fs::path work = dir / "mono";
    fs::create_directories(work);
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // source before mcs reads it.
    std::ofstream(work / "SaveBench.cs") << kBenchCs;
    // Error output is pointed at the log after normal output is, so both land in it. Each compile
    // overwrites the log.
    const std::string quiet = " >'" + (work / "mcs.log").string() + "' 2>&1";
    const std::string dll = (work / "Assembly-CSharp.dll").string(), exe = (work / "SaveBench.exe").string();
    // The records library comes first because the program links against it. If it fails, the
    // second compile is skipped, so the log still holds the messages of the one that failed. The
    // macro must be a string literal, since it is joined to its neighbours at compile time, and
    // the quotes let paths contain spaces.
    if (std::system(
            (mcs + " -optimize -target:library -out:'" + dll + "' '" WARDROBE_SAVE_RECORDS_CS "'" + quiet)
                .c_str()) != 0 ||
        std::system((mcs + " -optimize -r:'" + dll + "' -out:'" + exe + "' '" +
                     (work / "SaveBench.cs").string() + "'" + quiet)
                        .c_str()) != 0) {
        std::cout << "BinaryFormatter: not measured (the C# side does not compile, see " << (work / "mcs.log")
                  << ")\n";
        return {};
    }
    char args[64];
    // Gives " 1.000 2.000" for main's settings; the leading space separates the numbers from the
    // folder in the command.
    std::snprintf(args, sizeof args, " %.3f %.3f", seconds, fileSeconds);
    const std::string command = mono + " '" + exe + "' '" + work.string() + "'" + args;
    std::map<std::string, double> figures;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char line[256];
        // A line "room file 950.25" becomes the key "room file" with the value 950.25. Lines that
        // do not have this shape are ignored, and the widths of 31 leave room for the terminating
        // zero.
        while (std::fgets(line, sizeof line, p)) {
            char record[32], target[32];
            double us = 0;
            if (std::sscanf(line, "%31s %31s %lf", record, target, &us) == 3)
                figures[std::string(record) + " " + target] = us;
        }
        // A failed exit discards even the figures already read, so the check below reports it.
        if (::pclose(p) != 0) figures.clear();
    }
    // Two records with a memory and a file figure each make four; a partial set is treated as
    // none.
    if (figures.size() != 4) {
        std::cout << "BinaryFormatter: not measured (the C# side failed: " << command << ")\n";
        return {};
    }
    return figures;
}

}  // namespace

int main(int argc, char** argv) {
    const fs::path dir = argc > 1 ? fs::path(argv[1]) : fs::path(WARDROBE_BENCH_SAVE_DIR);
    // Everything in the folder is deleted, here and again at the end, so FOLDER must not hold
    // anything worth keeping.
    fs::remove_all(dir);
    fs::create_directories(dir);
    // Set before the first save, so that the game's files go to the disk being measured.
    platform::SetPersistentDataPath(dir.string());
    const double seconds = 1.0, fileSeconds = 2.0;

    // Hides the record's type behind four functions, so one loop can measure both records.
    struct Case {
        std::string name;
        std::function<std::vector<uint8_t>()> encode;
        std::function<bool(std::span<const uint8_t>)> decode;
        std::function<bool()> save;
        std::function<bool()> load;
    };
    const LocalRoomData room = Room();
    const LocalRoleData role = Character();
    LocalDataManager& saves = LocalDataManager::Instance();
    // The functions refer to room, role and saves by reference, so those must outlive this list.
    const std::vector<Case> cases = {
        {"room", [&] { return LocalDataManager::Encode(room); },
         [](std::span<const uint8_t> b) { return LocalDataManager::Decode<LocalRoomData>(b).has_value(); },
         [&] { return saves.SaveData(room, "RoomSave_"); },
         [&] { return saves.ReadData<LocalRoomData>("RoomSave_0.data").has_value(); }},
        {"character", [&] { return LocalDataManager::Encode(role); },
         [](std::span<const uint8_t> b) { return LocalDataManager::Decode<LocalRoleData>(b).has_value(); },
         [&] { return saves.SaveData(role, "BodySave_"); },
         [&] { return saves.ReadData<LocalRoleData>("BodySave_7.data").has_value(); }},
    };

    struct Row {
        double memory, file, bare, bareSynced;
        size_t bytes;
    };
    std::map<std::string, Row> ours;
    for (const Case& c : cases) {
        // One full cycle is checked before any timing. These bytes also feed the bare rounds,
        // which therefore write exactly as much as our encoding produces.
        const std::vector<uint8_t> bytes = c.encode();
        if (!c.decode(bytes) || !c.save() || !c.load())
            Die("the " + c.name + " record does not save and load");
        Row row{};
        row.bytes = bytes.size();
        row.memory = Time(
            [&] {
                if (!c.decode(c.encode())) Die("decode failed");
            },
            seconds);
        // The order of the three functions fixes the indices read below: 0 is ours, 1 the bare
        // write, 2 the bare write with the folder synced.
        const std::vector<double> file = Interleaved(
            {[&] {
                 if (!c.save() || !c.load()) Die("save failed in " + dir.string());
             },
             [&] { BareRound(dir.string(), bytes, false); }, [&] { BareRound(dir.string(), bytes, true); }},
            3 * fileSeconds);
        row.file = file[0];
        row.bare = file[1];
        row.bareSynced = file[2];
        ours[c.name] = row;
    }
    // Runs after all our rounds are done, so the compiler and mono do not compete with them for
    // the processor or disk.
    const auto theirs = Formatter(dir, seconds, fileSeconds);

    std::printf("save + load, microseconds per round (folder %s; memory: best batch, files: median)\n",
                dir.c_str());
    std::printf("%-22s %10s %16s %10s\n", "", "ours", "BinaryFormatter", "ratio");
    // Goes through `cases`, not the map, which would sort the character ahead of the room.
    for (const Case& c : cases) {
        const Row& r = ours[c.name];
        const std::string label = c.name == "room" ? "room, 100 objects" : "character, 20 items";
        // The ratio is their time divided by ours: 100 against 4 microseconds prints 25.0x.
        // Without a C# figure, a dash takes its place.
        auto it = theirs.find(c.name + " memory");
        if (it != theirs.end())
            std::printf("%-22s %10.2f %16.2f %9.1fx  faster (goal >= 20x)\n", (label + ", memory").c_str(),
                        r.memory, it->second, it->second / r.memory);
        else
            std::printf("%-22s %10.2f %16s\n", (label + ", memory").c_str(), r.memory, "-");
        it = theirs.find(c.name + " file");
        if (it != theirs.end())
            std::printf("%-22s %10.2f %16.2f %9.2fx  faster\n", (label + ", file").c_str(), r.file,
                        it->second, it->second / r.file);
        else
            std::printf("%-22s %10.2f %16s\n", (label + ", file").c_str(), r.file, "-");
        // Here the ratio is turned round, ours divided by the baseline: 600 against 500 gives
        // 1.20x, just at the goal. The "ours" column holds the baseline's own time in this row and
        // the next.
        std::printf(
            "%-22s %10.2f %16s %9.2fx  ours / bare write + fsync + rename (goal <= 1.2x), %zu bytes\n",
            (label + ", bare").c_str(), r.bare, "", r.file / r.bare, r.bytes);
        std::printf("%-22s %10.2f %16s %9.2fx  ours / the same with the folder synced\n",
                    (label + ", bare+dir").c_str(), r.bareSynced, "", r.file / r.bareSynced);
    }
    fs::remove_all(dir);
    return 0;
}

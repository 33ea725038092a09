/*
 * Turns bytes into a checked JSON object and back, and loads such bytes from disk. ReadSideFile
 * hands what it read to ParseSideDocument, so a file and a buffer in memory pass the same version
 * test. Failures come back as values: a missing file sets only a flag, a refused one leaves its
 * reason as text.
 */
#include "platform/SideFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

std::optional<nlohmann::json> ParseSideDocument(std::span<const uint8_t> bytes, int newestVersion,
                                                std::string* whyNot) {
    auto fail = [&](std::string why) -> std::optional<nlohmann::json> {
        if (whyNot) *whyNot = std::move(why);
        return std::nullopt;
    };
    if (bytes.size() > kMaxSideFileBytes)
        return fail("larger than " + std::to_string(kMaxSideFileBytes) + " bytes");
    // The final false makes malformed or empty text yield a discarded value instead of an
    // exception.
    nlohmann::json doc = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (doc.is_discarded()) return fail("not JSON");
    if (!doc.is_object()) return fail("not a JSON object");
    auto version = doc.find("version");
    if (version == doc.end() || !version->is_number_integer()) return fail("no whole-number \"version\"");
    // An unsigned value past the signed range, such as 18446744073709551615, becomes -1 here and
    // fails the lower bound.
    const auto v = version->get<long long>();
    if (v < 1 || v > newestVersion)
        return fail("version " + std::to_string(v) + " (this game reads 1 to " +
                    std::to_string(newestVersion) + ")");
    return doc;
}

std::vector<uint8_t> FormatSideDocument(nlohmann::json document, int version) {
    // Setting a named key on an array or string would throw.
    if (!document.is_object()) document = nlohmann::json::object();
    document["version"] = version;
    // The replace handler turns invalid UTF-8 into U+FFFD, where the default one would throw.
    const std::string text = document.dump(1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    return {text.begin(), text.end()};
}

SideFileRead ReadSideFile(const std::string& path, int newestVersion) {
    SideFileRead out;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            out.missing = true;
        else
            out.error = "cannot open";
        return out;
    }
    std::vector<uint8_t> bytes;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        out.error = "not a regular file";
    } else if (static_cast<uint64_t>(st.st_size) > kMaxSideFileBytes) {
        out.error = "larger than " + std::to_string(kMaxSideFileBytes) + " bytes";
    } else {
        bytes.resize(static_cast<size_t>(st.st_size));
        size_t done = 0;
        // One read may return less than asked. The buffer keeps its fstat size, so a file growing
        // meanwhile cannot pass the limit.
        while (done < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        // A file that shrank while being read is read as what was there.
        bytes.resize(done);
    }
    ::close(fd);
    if (!out.error.empty()) return out;
    out.document = ParseSideDocument(bytes, newestVersion, &out.error);
    return out;
}

}  // namespace platform

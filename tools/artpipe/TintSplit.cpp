/*
 * Splits an SVG into a tintable layer and an overlay by drawing it several times with its marked
 * colours swapped. ReadTintMark takes the colours from the root element; SplitTint turns them into
 * greys with TintGreys, rewrites the text with ReplaceColours and draws each variant through the
 * caller's render function. It then compares the drawings pixel by pixel to work out how much of
 * each pixel is fill. The colour lists run in parallel: position i in one belongs to position i in
 * the others.
 */
#include "artpipe/TintSplit.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <stdexcept>

namespace artpipe {
namespace {

bool IsHex(char c) {
    // The cast is needed because isxdigit is undefined for negative values, which a plain char can
    // hold.
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

bool ParseHex6(std::string_view s, uint32_t& out) {
    // All six characters are checked first because from_chars stops at the first bad one and still
    // reports success: "12G456" would read as 0x12.
    if (s.size() != 6 || !std::all_of(s.begin(), s.end(), IsHex)) return false;
    return std::from_chars(s.data(), s.data() + 6, out, 16).ec == std::errc();
}

double Lightness(uint32_t c) {
    // Rec. 709 weights on the sRGB values: close enough to how light a fill looks.
    return 0.2126 * ((c >> 16) & 0xFF) + 0.7152 * ((c >> 8) & 0xFF) + 0.0722 * (c & 0xFF);
}

std::string Hex(uint32_t c) {
    static const char* digits = "0123456789ABCDEF";
    std::string s(6, '0');
    // Fills from the last digit backwards, taking the low four bits each round, so leading zeros
    // stay: 0xFF gives "0000FF".
    for (int i = 5; i >= 0; --i, c >>= 4) s[static_cast<size_t>(i)] = digits[c & 0xF];
    return s;
}

}  // namespace

std::optional<std::vector<uint32_t>> ReadTintMark(std::string_view svg) {
    const size_t open = svg.find("<svg");
    if (open == std::string_view::npos) return std::nullopt;
    const size_t close = svg.find('>', open);
    // Cut at the first '>', so a data-tint on a child element is not seen.
    const std::string_view root =
        svg.substr(open, close == std::string_view::npos ? svg.size() - open : close - open);
    constexpr std::string_view attr = "data-tint=\"";
    const size_t at = root.find(attr);
    if (at == std::string_view::npos) return std::nullopt;
    const size_t start = at + attr.size();
    const size_t end = root.find('"', start);
    if (end == std::string_view::npos) throw std::runtime_error("data-tint is not closed");
    std::vector<uint32_t> colours;
    const std::string_view list = root.substr(start, end - start);
    size_t i = 0;
    while (i < list.size()) {
        while (i < list.size() && (list[i] == ' ' || list[i] == ',')) ++i;
        size_t j = i;
        while (j < list.size() && list[j] != ' ' && list[j] != ',') ++j;
        // Empty after trailing separators. Only blanks and commas separate, so "#FFF0B8, FFD86B"
        // gives two colours, while a tab becomes part of a word and makes it fail.
        if (j > i) {
            std::string_view word = list.substr(i, j - i);
            if (!word.empty() && word[0] == '#') word.remove_prefix(1);
            uint32_t c = 0;
            if (!ParseHex6(word, c))
                throw std::runtime_error("data-tint: \"" + std::string(word) + "\" is not a colour RRGGBB");
            // Repeats are dropped and the first-seen order is kept.
            if (std::find(colours.begin(), colours.end(), c) == colours.end()) colours.push_back(c);
        }
        i = j;
    }
    if (colours.empty()) throw std::runtime_error("data-tint names no colour");
    return colours;
}

std::vector<uint8_t> TintGreys(const std::vector<uint32_t>& colours) {
    double top = 0;
    for (uint32_t c : colours) top = std::max(top, Lightness(c));
    std::vector<uint8_t> greys;
    for (uint32_t c : colours) {
        // The lightest colour becomes 255 and the rest scale against it: beside FFF0B8 (lightness
        // about 239.1), F2B33D (about 183.9) becomes 196. If all are black, top is 0 and each
        // becomes 255 instead of dividing by zero.
        const double g = top > 0 ? Lightness(c) / top : 1.0;
        greys.push_back(static_cast<uint8_t>(std::clamp(std::lround(g * 255.0), 0l, 255l)));
    }
    return greys;
}

std::string ReplaceColours(std::string_view svg, const std::vector<uint32_t>& from,
                           const std::vector<uint32_t>& to) {
    std::string out;
    out.reserve(svg.size());
    for (size_t i = 0; i < svg.size(); ++i) {
        // Needs six digits not followed by a seventh hex digit, so an eight-digit #RRGGBBAA is
        // copied unchanged.
        if (svg[i] == '#' && i + 7 <= svg.size() && (i + 7 == svg.size() || !IsHex(svg[i + 7]))) {
            uint32_t c = 0;
            if (ParseHex6(svg.substr(i + 1, 6), c)) {
                auto it = std::find(from.begin(), from.end(), c);
                if (it != from.end()) {
                    out += '#';
                    // The match's index picks the replacement, so `to` must be at least as long as
                    // `from`.
                    out += Hex(to[static_cast<size_t>(it - from.begin())]);
                    // Skips the six digits; the loop's own step passes the '#'. Replaced text is
                    // never scanned again, so swapping two colours works.
                    i += 6;
                    continue;
                }
            }
        }
        out += svg[i];
    }
    return out;
}

TintLayers SplitTint(std::string_view svg, const std::vector<uint32_t>& colours,
                     const std::function<Image(std::string_view)>& render) {
    const std::vector<uint8_t> greys = TintGreys(colours);
    std::vector<uint32_t> black(colours.size(), 0), white(colours.size(), 0xFFFFFF), grey;
    for (uint8_t g : greys) grey.push_back((uint32_t{g} << 16) | (uint32_t{g} << 8) | g);
    // Compositing is linear in a fill's colour, so three drawings tell every pixel apart: with the
    // main fill black (all the rest), white (how much of the pixel the fill makes) and grey.
    const Image k0 = render(ReplaceColours(svg, colours, black));
    const Image k1 = render(ReplaceColours(svg, colours, white));
    const Image kg = render(ReplaceColours(svg, colours, grey));
    // One offset indexes all three buffers below, so a smaller drawing would be read past its end.
    if (k0.width != k1.width || k0.height != k1.height || k0.width != kg.width || k0.height != kg.height)
        throw std::runtime_error("the tint drawings differ in size");
    TintLayers out{Image(k0.width, k0.height), Image(k0.width, k0.height)};
    for (size_t p = 0; p < k0.rgba.size(); p += 4) {
        const double a = k0.rgba[p + 3] / 255.0;
        if (a <= 0) continue;
        double rest[3], share = 0, shade[3];
        for (int c = 0; c < 3; ++c) {
            // The drawings hold straight alpha; only colour multiplied by alpha can be subtracted
            // between them.
            rest[c] = k0.rgba[p + c] / 255.0 * a;
            const double full = k1.rgba[p + c] / 255.0 * (k1.rgba[p + 3] / 255.0);
            // White minus black is the fill's part of the pixel, averaged over the channels to
            // even out rounding.
            share += std::clamp(full - rest[c], 0.0, a) / 3.0;
            shade[c] = std::max(0.0, kg.rgba[p + c] / 255.0 * (kg.rgba[p + 3] / 255.0) - rest[c]);
        }
        // Rounding noise: a pixel of the fill alone keeps no trace of the overlay, and the other way.
        if (share < 1.5 / 255.0) share = 0;
        // What the fill does not account for belongs to the overlay.
        double overAlpha = a - share;
        if (overAlpha < 1.5 / 255.0) {
            overAlpha = 0;
            share = a;
        }
        if (overAlpha > 0) {
            for (int c = 0; c < 3; ++c)
                out.over.rgba[p + c] =
                    static_cast<uint8_t>(std::lround(std::clamp(rest[c] / overAlpha, 0.0, 1.0) * 255));
            out.over.rgba[p + 3] = static_cast<uint8_t>(std::lround(overAlpha * 255));
        }
        if (share > 0) {
            // The overlay later hides part of the tint, so the tint's alpha is raised to make up
            // for it. With a = 0.5 and share = 0.25, overAlpha is 0.25 and tintAlpha 0.25 / 0.75 =
            // 1/3; stacked, 0.25 + 0.75 / 3 gives 0.5 again. The divisor stays above zero, since a
            // nonzero share leaves overAlpha below 1.
            const double tintAlpha = std::min(1.0, share / (1.0 - overAlpha));
            for (int c = 0; c < 3; ++c)
                out.tint.rgba[p + c] =
                    static_cast<uint8_t>(std::lround(std::clamp(shade[c] / share, 0.0, 1.0) * 255));
            out.tint.rgba[p + 3] = static_cast<uint8_t>(std::lround(tintAlpha * 255));
        }
    }
    return out;
}

}  // namespace artpipe

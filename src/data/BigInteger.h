#pragma once
// An integer of any size, kept as normalised decimal text. The preference store keeps big numbers
// as their decimal text, so parsing, printing and ordering are all this type has to do well.
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class BigInteger {
public:
    BigInteger() = default;
    BigInteger(int64_t value);  // NOLINT: converts like any other integer

    // Decimal text with optional surrounding blanks and one leading sign, as .NET's parser takes
    // it. Throws std::invalid_argument (quoting the text) for anything else.
    static BigInteger Parse(std::string_view text);
    static std::optional<BigInteger> TryParse(std::string_view text);

    // Shortest decimal form: no leading zeros, "-" only for negative values, "0" for zero.
    std::string ToString() const;
    bool IsNegative() const { return negative_; }

    friend bool operator==(const BigInteger&, const BigInteger&) = default;
    friend std::strong_ordering operator<=>(const BigInteger& a, const BigInteger& b);

private:
    bool negative_ = false;
    std::string digits_ = "0";  // magnitude, most significant first, no leading zeros
};

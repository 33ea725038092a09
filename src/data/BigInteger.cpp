/*
 * Converts between 64-bit integers, decimal text and the sign-plus-digits form, and orders values
 * without doing arithmetic. Each way of building a value yields the same normal form, with no
 * leading zeros and no negative zero, and both the ordering and the memberwise equality depend on
 * it.
 */
#include "data/BigInteger.h"

#include <stdexcept>

BigInteger::BigInteger(int64_t value) {
    // Work on the unsigned magnitude so the most negative value does not overflow.
    uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    negative_ = value < 0;
    digits_ = std::to_string(magnitude);
}

std::optional<BigInteger> BigInteger::TryParse(std::string_view text) {
    auto blank = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
    };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    for (char c : text)
        if (c < '0' || c > '9') return std::nullopt;
    // Leading zeros are cut: "-007" becomes "7" with the sign set. Text of zeros only, such as
    // "-0", finds no such digit and keeps the default "0" without a sign, so zero has a single
    // form.
    const size_t first = text.find_first_not_of('0');
    BigInteger result;
    if (first != std::string_view::npos) {
        result.digits_ = std::string(text.substr(first));
        result.negative_ = negative;
    }
    return result;
}

BigInteger BigInteger::Parse(std::string_view text) {
    if (auto value = TryParse(text)) return *value;
    throw std::invalid_argument("not a decimal integer: \"" + std::string(text) + "\"");
}

std::string BigInteger::ToString() const {
    return negative_ ? "-" + digits_ : digits_;
}

std::strong_ordering operator<=>(const BigInteger& a, const BigInteger& b) {
    if (a.negative_ != b.negative_)
        return a.negative_ ? std::strong_ordering::less : std::strong_ordering::greater;
    // Same sign: compare magnitudes by length, then digit by digit; flip for negatives.
    std::strong_ordering magnitude = a.digits_.size() <=> b.digits_.size();
    // With equal lengths, character order is numeric order. For -12 and -7 the lengths 2 and 1
    // give greater, which the last line flips to less.
    if (magnitude == std::strong_ordering::equal) magnitude = a.digits_.compare(b.digits_) <=> 0;
    return a.negative_ ? 0 <=> magnitude : magnitude;
}

/*
 * Forwards typed reads and writes to the default preference store and keeps no state of its own.
 * Big integers and integer lists are stored as strings, so they pass through SetString and
 * GetString and share a key space with plain text. Reading them back parses that text, and text
 * that doesn't parse raises an exception.
 */
#include "data/PrefsData.h"

#include <stdexcept>

#include "data/CommonData.h"
#include "platform/PrefsStore.h"

namespace {
platform::PrefsStore& Store() {
    return platform::PrefsStore::Default();
}
}  // namespace

void PrefsData::SetInt(const std::string& key, int value) {
    Store().SetInt(key, value);
}
int PrefsData::GetInt(const std::string& key, int defaultValue) {
    return Store().GetInt(key, defaultValue);
}

void PrefsData::SetString(const std::string& key, const std::string& value) {
    Store().SetString(key, value);
}
std::string PrefsData::GetString(const std::string& key, const std::string& defaultValue) {
    return Store().GetString(key, defaultValue);
}

void PrefsData::SetFloat(const std::string& key, float value) {
    Store().SetFloat(key, value);
}
float PrefsData::GetFloat(const std::string& key, float defaultValue) {
    return Store().GetFloat(key, defaultValue);
}

void PrefsData::SetBigInt(const std::string& key, const BigInteger& value) {
    SetString(key, value.ToString());
}

BigInteger PrefsData::GetBigInt(const std::string& key, const std::string& defaultValue) {
    const std::string text = GetString(key, defaultValue);
    // The default takes the same path as stored text, so a malformed default throws too, once the
    // key is absent.
    if (auto value = BigInteger::TryParse(text)) return *value;
    throw std::invalid_argument("preference \"" + key + "\" is not a decimal integer: \"" + text + "\"");
}

bool PrefsData::HasKey(const std::string& key) {
    return Store().HasKey(key);
}

std::vector<int> PrefsData::GetIntList(const std::string& key) {
    std::vector<int> list;
    // Absence must be settled here: the "" default below would be parsed as one empty piece and
    // rejected.
    if (!HasKey(key)) return list;
    const std::string text = GetString(key, "");
    size_t start = 0;
    while (true) {
        const size_t comma = text.find(',', start);
        const std::string piece =
            text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        int value = 0;
        if (!TryParseDecimalInt(piece, value))
            throw std::invalid_argument("preference \"" + key + "\" is not a list of integers: \"" + text +
                                        "\"");
        list.push_back(value);
        // For "12,7" the first pass takes "12" and moves start to 3; the second finds no comma,
        // takes "7" and stops.
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return list;
}

void PrefsData::Delete(const std::string& key) {
    Store().Delete(key);
}

#pragma once
// The game's typed view of the preference store, with integer lists kept as comma-joined text
// ("12,7,12", oldest first) and big integers as decimal text.
#include <locale>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "core/SingleTon.h"
#include "data/BigInteger.h"

class PrefsData : public SingleTon<PrefsData> {
public:
    void SetInt(const std::string& key, int value);
    int GetInt(const std::string& key, int defaultValue);
    void SetString(const std::string& key, const std::string& value);
    std::string GetString(const std::string& key, const std::string& defaultValue);
    void SetFloat(const std::string& key, float value);
    float GetFloat(const std::string& key, float defaultValue);
    void SetBigInt(const std::string& key, const BigInteger& value);
    // Throws std::invalid_argument when the stored text (or the default, for an absent key) is not
    // a decimal integer.
    BigInteger GetBigInt(const std::string& key, const std::string& defaultValue);

    bool HasKey(const std::string& key);
    // An absent key is the empty list. Throws std::invalid_argument naming the key and the text
    // when a piece is not a 32-bit decimal integer (an empty text included).
    std::vector<int> GetIntList(const std::string& key);
    // Appends one value to the list under `key`.
    template <typename T>
    void SetList(const std::string& key, const T& addValue) {
        std::string text = HasKey(key) ? GetString(key, "") + "," : std::string();
        text += DecimalText(addValue);
        SetString(key, text);
    }
    void Delete(const std::string& key);

private:
    template <typename T>
    static std::string DecimalText(const T& value) {
        if constexpr (std::is_integral_v<T>) {
            return std::to_string(value);
        } else {
            std::ostringstream out;
            out.imbue(std::locale::classic());
            out << value;
            return out.str();
        }
    }
};

#pragma once
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/Log.h"
#include "engine/store/PreferenceStore.h"
#include "game/foundation/DateTime.h"

namespace foundation {

// The parts of a persistent value that do not depend on its type.
class HardDataCommon {
public:
    enum class SettingTypes { _bool = 0, _int = 1, _float = 2, _string = 3, _dateTime = 4, _UNDEFINEDTYPE = 5 };

protected:
    // A decimal integer; any other text gives 0.
    static int GetValue(std::string_view valueStr);
    // Year, month, day, hour, minute and second joined by "##": 2021##3##5##7##4##9.
    static std::string dateToText(const DateTime& value);
    // Nothing unless the first six parts make a real date and time.
    static std::optional<DateTime> dateFromText(std::string_view text);
};

// A value kept across runs under a fixed key: loaded from the shared preference store once, when
// constructed, and written through at every change. Reads never touch the store. `Copy` gives each
// namespace copy its own key lists.
template <typename Copy, typename T>
class HardDataBase : public HardDataCommon {
public:
    // Every key passed to a constructor of this copy and T since start, in order, duplicates included.
    inline static std::vector<std::string> keyList;

    HardDataBase(std::string key, T initValue)
        : type_(settingTypeOf()), savedKey_(std::move(key)), localValue_(std::move(initValue)) {
        if (type_ == SettingTypes::_UNDEFINEDTYPE) engine::Log::error("Undefined setting type!!!");
        if (std::find(keyList.begin(), keyList.end(), savedKey_) != keyList.end())
            engine::Log::warning("Duplicate keys: " + savedKey_ + "!");
        keyList.push_back(savedKey_);
        loadFromPref();  // the initial value is never written; it stands while the store has no entry
    }

    const T& value() const { return localValue_; }
    void setValue(T newValue) {
        localValue_ = std::move(newValue);
        saveToPref();
    }

    // Takes `initValue` in memory without writing it, as if the store held no entry: for an owner
    // that finds the stored value unusable. The entry itself is left until the next write.
    void useInitialValue(T initValue) { localValue_ = std::move(initValue); }

    // Deletes the stored entry and takes `initValue` in memory: as if the value had never been written.
    void Forget(T initValue) {
        engine::PreferenceStore::shared().deleteKey(savedKey_);
        localValue_ = std::move(initValue);
    }

    const std::string& GetKey() const { return savedKey_; }
    SettingTypes type() const { return type_; }

    // Deletes the stored entry of every key in keyList. Live values and the list stay as they are.
    static void ResetAllHardData() {
        engine::PreferenceStore& store = engine::PreferenceStore::shared();
        for (const std::string& key : keyList) store.deleteKey(key);
    }

private:
    static constexpr SettingTypes settingTypeOf() {
        if constexpr (std::is_same_v<T, bool>) return SettingTypes::_bool;
        else if constexpr (std::is_same_v<T, std::int32_t>) return SettingTypes::_int;
        else if constexpr (std::is_same_v<T, float>) return SettingTypes::_float;
        else if constexpr (std::is_same_v<T, std::string>) return SettingTypes::_string;
        else if constexpr (std::is_same_v<T, DateTime>) return SettingTypes::_dateTime;
        else return SettingTypes::_UNDEFINEDTYPE;
    }

    void saveToPref() const {
        engine::PreferenceStore& store = engine::PreferenceStore::shared();
        if constexpr (std::is_same_v<T, bool>) store.setInt(savedKey_, localValue_ ? 1 : 0);
        else if constexpr (std::is_same_v<T, std::int32_t>) store.setInt(savedKey_, localValue_);
        else if constexpr (std::is_same_v<T, float>) store.setFloat(savedKey_, localValue_);
        else if constexpr (std::is_same_v<T, std::string>) store.setString(savedKey_, localValue_);
        else if constexpr (std::is_same_v<T, DateTime>) store.setString(savedKey_, dateToText(localValue_));
        else engine::Log::error("Pref saving not defined for this type");
    }

    // An entry of another kind than T's reads as the value already held.
    void loadFromPref() {
        engine::PreferenceStore& store = engine::PreferenceStore::shared();
        if constexpr (settingTypeOf() == SettingTypes::_UNDEFINEDTYPE) {
            engine::Log::error("Pref loading not defined for this type");
        } else {
            if (!store.hasKey(savedKey_)) return;
            if constexpr (std::is_same_v<T, bool>) localValue_ = store.getInt(savedKey_, localValue_ ? 1 : 0) != 0;
            else if constexpr (std::is_same_v<T, std::int32_t>) localValue_ = store.getInt(savedKey_, localValue_);
            else if constexpr (std::is_same_v<T, float>) localValue_ = store.getFloat(savedKey_, localValue_);
            else if constexpr (std::is_same_v<T, std::string>) localValue_ = store.getString(savedKey_, localValue_);
            else loadDate(store.getString(savedKey_));
        }
    }

    void loadDate(const std::string& text) {
        const std::optional<DateTime> date = dateFromText(text);
        if (!date) {
            engine::Log::warning("the date data from player pref is not a date: " + text);
            return;
        }
        engine::Log::warning("the date data from player pref: " + date->toString());
        localValue_ = *date;
    }

    SettingTypes type_;
    std::string savedKey_;
    T localValue_;
};

}  // namespace foundation

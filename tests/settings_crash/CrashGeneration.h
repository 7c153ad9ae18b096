#pragma once
// The content that the crash writer saves as generation g, shared by the writer and the test that checks it:
// the keys below, and one row per generation in a table of rows, added in the same save.
#include <map>
#include <string>

#include "platform/Settings.h"

namespace cascade::crash {

inline constexpr int kSmallKeys = 20;
inline constexpr size_t kLongTextSize = 100000;

inline std::string longText(int64_t generation) {
    const std::string unit = "[" + std::to_string(generation) + "]";
    std::string out;
    while (out.size() < kLongTextSize) out += unit;
    return out;
}

inline const Settings::RowTable kRows{"generations", {"generation", "text"}};

inline Settings::Row expectedRow(int64_t generation) {
    return {Settings::Value(generation), Settings::Value("row of generation " + std::to_string(generation))};
}

// Every key of generation g with its value; generation 0 is the empty store.
inline std::map<std::string, Settings::Value> expectedGeneration(int64_t generation) {
    std::map<std::string, Settings::Value> out;
    if (generation == 0) return out;
    out["generation"] = generation;
    out["gen.int"] = static_cast<int>(generation);
    out["gen.negative"] = -generation * 1000003;
    out["gen.even"] = generation % 2 == 0;
    out["gen.text"] = "generation " + std::to_string(generation) + " 'quoted' \"twice\" \xe2\x9c\x93";
    out["gen.long"] = longText(generation);
    if (generation % 2 == 1) out["gen.odd"] = static_cast<int>(generation);
    for (int i = 0; i < kSmallKeys; ++i)
        out["gen.key" + std::to_string(i)] = std::to_string(generation) + ":" + std::to_string(i);
    return out;
}

// Turns whatever generation the store holds into generation g (without saving).
inline void writeGeneration(Settings& settings, int64_t generation) {
    settings.setLong("generation", generation);
    settings.setInt("gen.int", static_cast<int>(generation));
    settings.setLong("gen.negative", -generation * 1000003);
    settings.setBool("gen.even", generation % 2 == 0);
    settings.setString("gen.text",
                       "generation " + std::to_string(generation) + " 'quoted' \"twice\" \xe2\x9c\x93");
    settings.setString("gen.long", longText(generation));
    if (generation % 2 == 1)
        settings.setInt("gen.odd", static_cast<int>(generation));
    else
        settings.deleteKey("gen.odd");
    for (int i = 0; i < kSmallKeys; ++i)
        settings.setString("gen.key" + std::to_string(i),
                           std::to_string(generation) + ":" + std::to_string(i));
    settings.addRow(kRows, {generation, "row of generation " + std::to_string(generation)});
}

}  // namespace cascade::crash

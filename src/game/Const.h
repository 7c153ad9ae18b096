#pragma once
// Tuning constants of the table, the deal and the auto-complete, and the number format of grouped scores.

namespace cascade {

struct Const {
    static constexpr float ThoiGianXepBai = 0.3f;   // seconds of every gliding card move
    static constexpr float ThoiGianChiaBai = 0.3f;  // deal pace: the deal waits a third of it after each card
    static constexpr const char* CultureXu = "en-US";  // number format of grouped scores
};

}  // namespace cascade

#pragma once
// Tuning constants shared by the table, the deal, the auto-complete and the shell.

namespace cascade {

struct Const {
    static constexpr float ThoiGianXepBai = 0.3f;   // seconds of every gliding card move
    static constexpr float ThoiGianChiaBai = 0.3f;  // deal pace: the deal waits a third of it after each card
    static constexpr int SoVanBaiChoiDeReview = 10;    // games between rating requests
    static constexpr int SoVanBaiChoUpdate = 20;       // games between update offers after a cancel
    static constexpr const char* CultureXu = "en-US";  // number format of grouped scores
};

}  // namespace cascade

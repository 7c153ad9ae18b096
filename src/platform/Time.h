#pragma once
// The frame clock. The frame loop sets these once per frame, so every routine and component sees one time.
#include <cstdint>

namespace cascade {

struct Time {
    static inline float deltaTime = 0;              // game seconds of this frame
    static inline double time = 0;                  // game seconds since start
    static inline float unscaledDeltaTime = 0;      // real seconds of this frame
    static inline double realtimeSinceStartup = 0;  // real seconds since start
    static inline int64_t frameCount = 0;
};

}  // namespace cascade

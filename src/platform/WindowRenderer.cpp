/*
 * Picks the renderer from names and device nodes alone; a requested driver outranks what the
 * system shows.
 */
#include "platform/WindowRenderer.h"

#include <algorithm>
#include <cctype>
#include <system_error>

namespace cascade {
namespace {

bool sameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // The casts matter because tolower is undefined for negative char values other than
               // EOF.
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

WindowRenderer chooseWindowRenderer(std::string_view requestedDriver, std::string_view videoDriver,
                                    bool gpuDriver) {
    if (!requestedDriver.empty())
        return sameName(requestedDriver, "software") ? WindowRenderer::Software : WindowRenderer::Accelerated;
    // Without a request, "X11" and no GPU driver give Software; "wayland" gives Accelerated either
    // way.
    return sameName(videoDriver, "x11") && !gpuDriver ? WindowRenderer::Software
                                                      : WindowRenderer::Accelerated;
}

bool hasGpuDeviceNode(const std::filesystem::path& devices) {
    // With an error code, a missing or unreadable folder throws nothing and counts as holding no
    // node.
    std::error_code error;
    for (const char* nvidia : {"nvidiactl", "nvidia0"})
        if (std::filesystem::exists(devices / nvidia, error)) return true;
    for (std::filesystem::directory_iterator it(devices / "dri", error), end; !error && it != end;
         it.increment(error))
        if (it->path().filename().string().starts_with("renderD")) return true;
    return false;
}

}  // namespace cascade

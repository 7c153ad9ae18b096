#pragma once
// Which of SDL's renderers a window draws with. Without a GPU driver, SDL's OpenGL renderer runs on Mesa's
// software rasteriser (llvmpipe): a GL context and LLVM to start, tens of MiB of memory, and more CPU a frame
// than SDL's own software renderer drawing straight into the window's pixels. The choice is made without
// creating a GL context, from what the system shows of its GPU drivers.
#include <filesystem>
#include <string_view>

namespace cascade {

enum class WindowRenderer { Accelerated, Software };

// requestedDriver: SDL's render driver hint (SDL_RENDER_DRIVER), empty when unset; a renderer the user names
// is used as named. videoDriver: SDL's current video driver. gpuDriver: the system has a GPU driver's
// device node (hasGpuDeviceNode). Only on X11 is software chosen unasked: there SDL hands the window's pixels
// to the X server as they are, while SDL2 on other video drivers (Wayland among them) shows a software
// renderer's pictures through an OpenGL texture, which would load the rasteriser all the same.
WindowRenderer chooseWindowRenderer(std::string_view requestedDriver, std::string_view videoDriver,
                                    bool gpuDriver);

// Whether `devices` (the system's /dev) holds the node of a GPU driver: a DRM render node (dri/renderD*),
// which every Mesa hardware driver opens, or NVIDIA's own driver's (nvidiactl, nvidia0).
bool hasGpuDeviceNode(const std::filesystem::path& devices = "/dev");

}  // namespace cascade

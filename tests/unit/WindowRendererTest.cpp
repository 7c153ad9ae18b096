#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/WindowRenderer.h"

namespace cascade {
namespace {

TEST(WindowRenderer, SoftwareOnlyOnX11WithoutAGpuDriverOrWhenAskedFor) {
    struct Case {
        const char* requested;
        const char* video;
        bool gpuDriver;
        WindowRenderer expected;
    };
    using enum WindowRenderer;
    const Case cases[] = {
        {"", "x11", false, Software},            // Xvfb, a VM or a desktop without a GPU driver
        {"", "X11", false, Software},            // names are compared as SDL compares them
        {"", "x11", true, Accelerated},          // a GPU driver: OpenGL on it
        {"", "wayland", false, Accelerated},     // SDL2 shows a Wayland window's pixels through OpenGL
        {"", "offscreen", false, Accelerated},   // other video drivers keep SDL's usual choice
        {"", "emscripten", false, Accelerated},  // the browser: WebGL
        {"", "", false, Accelerated},            // no video driver known
        {"software", "x11", true, Software},     // the user's SDL_RENDER_DRIVER wins either way
        {"Software", "wayland", true, Software},
        {"opengl", "x11", false, Accelerated},  // OpenGL on the software rasteriser, as asked
        {"opengles2", "x11", false, Accelerated},
    };
    for (const Case& c : cases)
        EXPECT_EQ(chooseWindowRenderer(c.requested, c.video, c.gpuDriver), c.expected)
            << "requested '" << c.requested << "', video '" << c.video << "', GPU driver " << c.gpuDriver;
}

TEST(WindowRenderer, GpuDriversAreSeenByTheirDeviceNodes) {
    const std::filesystem::path root = std::filesystem::path(testing::TempDir()) / "cascade-dev-nodes";
    struct Case {
        std::vector<std::string> nodes;
        bool expected;
    };
    const Case cases[] = {
        {{}, false},                              // no /dev/dri at all (a container, Xvfb here)
        {{"dri/"}, false},                        // an empty dri folder
        {{"dri/card0"}, false},                   // a display-only driver (simpledrm) has no render node
        {{"dri/card0", "dri/renderD128"}, true},  // a Mesa hardware driver
        {{"dri/by-path/", "dri/renderD129"}, true},
        {{"nvidiactl", "nvidia0"}, true},  // NVIDIA's own driver
        {{"nvidia0"}, true},
        {{"nvidia-modeset", "renderD128"}, false},  // neither node where it belongs
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root);
        std::string listed;
        for (const std::string& node : c.nodes) {
            listed += node + " ";
            if (node.ends_with('/')) {
                std::filesystem::create_directories(root / node);
                continue;
            }
            std::filesystem::create_directories((root / node).parent_path());
            std::ofstream(root / node).put('\n');
        }
        EXPECT_EQ(hasGpuDeviceNode(root), c.expected) << listed;
    }
    std::filesystem::remove_all(root);
    EXPECT_FALSE(hasGpuDeviceNode(root));  // a devices folder that is not there
}

}  // namespace
}  // namespace cascade

// The driver on the page (the browser build): the module's exports behind globalThis.cascadeDriver(line)
// (src/app/web/post.js). A page has no file to write a screenshot to, so "screenshot" answers the picture as
// a PNG data URL; and since the browser only delivers web answers while no command runs, wait_online is run
// by the page, one "online_busy" question and one frame at a time.
#include <emscripten.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>

#include "app/Driver.h"
#include "platform/Display.h"
#include "platform/Engine.h"

namespace cascade {
namespace {

std::unique_ptr<Driver> pageDriver;

std::string base64(const std::string& bytes) {
    static const char* const digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const size_t left = bytes.size() - i;
        const unsigned n = static_cast<unsigned char>(bytes[i]) << 16 |
                           (left > 1 ? static_cast<unsigned char>(bytes[i + 1]) << 8 : 0) |
                           (left > 2 ? static_cast<unsigned char>(bytes[i + 2]) : 0);
        out += digits[n >> 18 & 63];
        out += digits[n >> 12 & 63];
        out += left > 1 ? digits[n >> 6 & 63] : '=';
        out += left > 2 ? digits[n & 63] : '=';
    }
    return out;
}

Driver::Json screenshotAsDataUrl(const Driver::Json&) {
    const std::filesystem::path file = "/tmp/cascade-screenshot.png";
    if (!Display::instance().screenshot(file, Engine::instance().clearColor))
        return Driver::fail("screenshot failed");
    std::ifstream in(file, std::ios::binary);
    const std::string png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    std::error_code ec;
    std::filesystem::remove(file, ec);
    Driver::Json answer = Driver::ok();
    answer["dataUrl"] = "data:image/png;base64," + base64(png);
    return answer;
}

}  // namespace

void startPageDriver() {
    pageDriver = std::make_unique<Driver>();
    pageDriver->addCommand("screenshot", screenshotAsDataUrl);
    pageDriver->addCommand("online_busy", [](const Driver::Json&) {
        Driver::Json answer = Driver::ok();
        answer["busy"] = onlineWorkPending();
        return answer;
    });
}

}  // namespace cascade

// One command line in, its answer line out; the text stays valid until the next call.
extern "C" EMSCRIPTEN_KEEPALIVE const char* cascade_driver(const char* line) {
    using cascade::Driver;
    static std::string answer;
    const Driver::Json reply =
        cascade::pageDriver ? cascade::pageDriver->handle(line)
                            : Driver::fail("the page runs without the driver (add driver=1 to its address)");
    answer = reply.dump(-1, ' ', false, Driver::Json::error_handler_t::replace);
    return answer.c_str();
}

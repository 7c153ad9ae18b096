// The engine layer: scene tree, deferred destruction, routines, tweens, scene loading, pointer events and
// redrawing.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "TableFixture.h"
#include "platform/Camera.h"
#include "platform/Display.h"
#include "platform/EventSystem.h"
#include "platform/Image.h"
#include "platform/SceneManager.h"
#include "platform/SceneObject.h"
#include "platform/Texture.h"
#include "platform/Time.h"
#include "platform/Tween.h"

namespace cascade::test {
namespace {

using Engine_ = TableFixture;

struct Recorder : Component {
    std::vector<std::string>* log = nullptr;
    std::string tag;
    void Start() override { log->push_back(tag + ":start"); }
    void OnDestroy() override { log->push_back(tag + ":destroy"); }
};

TEST_F(Engine_, TreeOrderAndWorldPositions) {
    load("Menu");
    SceneObject& root = SceneManager::sceneRoot().CreateChild("Root");
    root.anchoredPosition = {2, 1, 0};
    root.localScale = {2, 2, 1};
    SceneObject& a = root.CreateChild("A");
    SceneObject& b = root.CreateChild("B");
    SceneObject& c = root.CreateChild("C");
    c.SetSiblingIndex(0);
    EXPECT_EQ(root.child(0), &c);
    EXPECT_EQ(b.GetSiblingIndex(), 2);
    a.SetAsLastSibling();
    EXPECT_EQ(root.child(2), &a);
    b.setPosition({5, 5, -1});
    EXPECT_NEAR(b.anchoredPosition.x, 1.5f, 1e-5);
    EXPECT_NEAR(b.position().x, 5, 1e-5);
    // Re-parenting keeps the world position unless told otherwise.
    b.SetParent(&a);
    EXPECT_NEAR(b.position().x, 5, 1e-4);
    EXPECT_NEAR(b.position().y, 5, 1e-4);
    EXPECT_EQ(b.parent(), &a);
    EXPECT_EQ(root.FindChild("B"), &b);
    a.SetActive(false);
    EXPECT_FALSE(b.activeInHierarchy());
    EXPECT_EQ(SceneObject::Find("B"), nullptr);  // Find sees active objects only
}

TEST_F(Engine_, AnchorsFollowTheParentRectangle) {
    load("Menu");
    SceneObject& parent = SceneManager::sceneRoot().CreateChild("Parent");
    parent.setSize({100, 50});
    SceneObject& stretched = parent.CreateChild("Fill");
    stretched.rect.anchorMin = {0, 0};
    stretched.rect.anchorMax = {1, 1};
    stretched.rect.sizeDelta = {-10, -10};
    EXPECT_EQ(stretched.size(), (Vec2{90, 40}));
    SceneObject& corner = parent.CreateChild("TopRight");
    corner.rect.anchorMin = corner.rect.anchorMax = {1, 1};
    corner.rect.pivot = {1, 1};
    corner.setSize({20, 10});
    EXPECT_NEAR(corner.position().x, 50, 1e-5);
    EXPECT_NEAR(corner.position().y, 25, 1e-5);
    parent.setSize({200, 50});
    EXPECT_NEAR(corner.position().x, 100, 1e-5);
    EXPECT_EQ(stretched.size(), (Vec2{190, 40}));
}

TEST_F(Engine_, DestructionIsDeferredChildrenFirstAndHandlesLetGo) {
    load("Menu");
    std::vector<std::string> log;
    SceneObject& parent = SceneManager::sceneRoot().CreateChild("Parent");
    SceneObject& child = parent.CreateChild("Child");
    auto& p = parent.AddComponent<Recorder>();
    p.log = &log;
    p.tag = "parent";
    auto& c = child.AddComponent<Recorder>();
    c.log = &log;
    c.tag = "child";
    Handle<SceneObject> handle(&child);
    frame();
    SceneObject::Destroy(&parent, 0.5f);
    frame();
    EXPECT_TRUE(handle);
    run(0.5);
    EXPECT_FALSE(handle);
    EXPECT_EQ(log,
              (std::vector<std::string>{"parent:start", "child:start", "child:destroy", "parent:destroy"}));
}

int aliveGuards = 0;
struct Counter {
    Counter() { ++aliveGuards; }
    ~Counter() { --aliveGuards; }
};

struct Runner : Component {
    std::vector<double> stamps;
    Routine ticks(int n) {
        Counter guard;
        for (int i = 0; i < n; ++i) {
            co_await WaitForSeconds{0.5f};
            stamps.push_back(Time::time);
        }
    }
    Routine outer() {
        co_await ticks(2);
        stamps.push_back(-1);
    }
    Routine untilFlag(bool* flag) {
        co_await WaitUntil{[flag] { return *flag; }};
        stamps.push_back(-2);
    }
    // Stops every routine of its component, itself included, after `framesFirst` frames.
    Routine stopsAll(int framesFirst) {
        Counter guard;
        for (int i = 0; i < framesFirst; ++i) co_await NextFrame{};
        stamps.push_back(1);
        StopAllCoroutines();
        co_await NextFrame{};
        stamps.push_back(2);
        co_await NextFrame{};
        stamps.push_back(3);
    }
};

TEST_F(Engine_, RoutinesWaitAndDieWithTheirOwner) {
    load("Menu");
    SceneObject& object = SceneManager::sceneRoot().CreateChild("Runner");
    Runner& r = object.AddComponent<Runner>();
    const double start = Time::time;
    r.StartCoroutine(r.ticks(100));
    EXPECT_EQ(aliveGuards, 1);  // started at once
    run(1.55);
    ASSERT_EQ(r.stamps.size(), 3u);
    EXPECT_NEAR(r.stamps[0] - start, 0.5, 1.0 / 60 + 1e-6);
    r.StartCoroutine(r.outer());
    bool flag = false;
    r.StartCoroutine(r.untilFlag(&flag));
    run(1.1);
    EXPECT_NE(std::find(r.stamps.begin(), r.stamps.end(), -1), r.stamps.end());
    EXPECT_EQ(std::find(r.stamps.begin(), r.stamps.end(), -2), r.stamps.end());
    flag = true;
    frame();
    EXPECT_NE(std::find(r.stamps.begin(), r.stamps.end(), -2), r.stamps.end());
    EXPECT_EQ(aliveGuards, 1);
    SceneObject::Destroy(&object);
    frame();
    // The routine's frame was destroyed with its owner: its locals are gone.
    EXPECT_EQ(aliveGuards, 0);
}

TEST_F(Engine_, ARoutineThatStopsItsOwnComponentsRoutinesEndsAfterThatStep) {
    load("Menu");
    // In its first step (run by StartCoroutine) and in a later step (run by the frame loop).
    for (int framesFirst : {0, 2}) {
        SCOPED_TRACE(framesFirst);
        Runner& r = SceneManager::sceneRoot().CreateChild("Runner").AddComponent<Runner>();
        Runner& other = SceneManager::sceneRoot().CreateChild("Other").AddComponent<Runner>();
        r.StartCoroutine(r.ticks(100));
        other.StartCoroutine(other.ticks(100));
        r.StartCoroutine(r.stopsAll(framesFirst));
        for (int i = 0; i < framesFirst + 3; ++i) frame();
        EXPECT_EQ(r.stamps, std::vector<double>{1});
        // Both routines of `r` are gone with their locals; the other component's routine runs on.
        EXPECT_EQ(aliveGuards, 1);
        run(0.6);
        EXPECT_EQ(r.stamps, std::vector<double>{1});
        EXPECT_EQ(other.stamps.size(), 1u);
        SceneObject::Destroy(&other.gameObject());
        SceneObject::Destroy(&r.gameObject());
        frame();
        EXPECT_EQ(aliveGuards, 0);
    }
}

TEST_F(Engine_, TweenGlidesAndANewMoveReplacesTheOld) {
    load("Menu");
    SceneObject& o = SceneManager::sceneRoot().CreateChild("Mover");
    Tween::MoveTo(o, {3, 0, 0}, 0.3f);
    run(0.15);
    const float mid = o.position().x;
    EXPECT_GT(mid, 0.5f);
    EXPECT_LT(mid, 3.f);
    Tween::MoveTo(o, {-2, 1, 0}, 0.3f);
    run(0.4);
    EXPECT_NEAR(o.position().x, -2, 1e-5);
    EXPECT_NEAR(o.position().y, 1, 1e-5);
    EXPECT_FALSE(Tween::IsMoving(o));
}

// Wakes up by making templates, as a screen that builds its rows does.
struct Builder : Component {
    static inline int awakes = 0;
    void Awake() override {
        ++awakes;
        for (int i = 0; i < 3; ++i) ASSERT_NE(Templates::Instantiate("Test/Counted", &gameObject()), nullptr);
    }
};

struct Counted : Component {
    static inline int awakes = 0;
    void Awake() override { ++awakes; }
};

TEST_F(Engine_, AComponentThatMakesTemplatesWhileWakingInABatchWakesOnce) {
    load("Menu");
    Templates::registerTemplate("Test/Counted", [](SceneObject& o) { o.AddComponent<Counted>(); });
    Builder::awakes = Counted::awakes = 0;
    {
        SceneObject::AwakeBatch batch;
        SceneManager::sceneRoot().CreateChild("Screen").AddComponent<Builder>();
        EXPECT_EQ(Builder::awakes, 0);
    }
    EXPECT_EQ(Builder::awakes, 1);
    EXPECT_EQ(Counted::awakes, 3);
    EXPECT_EQ(SceneObject::Find("Screen")->childCount(), 3);
}

TEST_F(Engine_, SceneLoadHappensAtTheEndOfTheFrameAndKeepsPersistentObjects) {
    load("Menu");
    SceneObject& keep = SceneManager::sceneRoot().CreateChild("Keep");
    keep.DontDestroyOnLoad();
    SceneManager::sceneRoot().CreateChild("Drop");
    EXPECT_TRUE(SceneManager::LoadScene("Game-Landscape"));
    EXPECT_FALSE(SceneManager::LoadScene("Nowhere"));
    EXPECT_EQ(SceneManager::activeSceneName(), "Menu");
    frame();
    EXPECT_EQ(SceneManager::activeSceneName(), "Game-Landscape");
    EXPECT_NE(SceneObject::Find("Keep"), nullptr);
    EXPECT_EQ(SceneObject::Find("Drop"), nullptr);
    EXPECT_EQ(SceneManager::buildOrder(),
              (std::vector<std::string>{"Splash", "Menu", "Game-Landscape", "Game-Portrait"}));
}

struct Pointer : Component {
    std::vector<std::string>* log;
    std::string tag;
    bool cancel = false;
    Pointer() {
        listensTo(kPointerDown | kPointerUp | kPointerClick | kBeginDrag | kDrag | kEndDrag | kDrop);
    }
    void OnPointerDown(PointerEvent&) override { log->push_back(tag + ":down"); }
    void OnPointerUp(PointerEvent&) override { log->push_back(tag + ":up"); }
    void OnPointerClick(PointerEvent&) override { log->push_back(tag + ":click"); }
    void OnBeginDrag(PointerEvent& e) override {
        log->push_back(tag + ":begin");
        if (cancel)
            e.pointerDrag = nullptr;
        else
            gameObject().GetComponent<Image>()->raycastTarget = false;  // a dragged object takes no hits
    }
    void OnDrag(PointerEvent&) override {
        if (log->empty() || log->back() != tag + ":drag") log->push_back(tag + ":drag");
    }
    void OnEndDrag(PointerEvent&) override { log->push_back(tag + ":end"); }
    void OnDrop(PointerEvent&) override { log->push_back(tag + ":drop"); }
};

// An idle table with the hint's sparkle: after the first frame only particles move, so each frame drawn
// redraws the areas they leave and enter. The picture kept must match a full redraw of the same frame. Run
// headless (software renderer, whole frames), in an off-screen OpenGL window (areas redrawn in a target) and
// in an off-screen window drawn by the software renderer (areas redrawn in the window's own pixels).
// The two pictures (PNG files) have the very same pixels.
void expectSamePicture(const std::filesystem::path& first, const std::filesystem::path& second) {
    SDL_Surface* a = IMG_Load(first.string().c_str());
    SDL_Surface* b = IMG_Load(second.string().c_str());
    ASSERT_TRUE(a && b);
    ASSERT_EQ(a->h * a->pitch, b->h * b->pitch);
    EXPECT_EQ(std::memcmp(a->pixels, b->pixels, static_cast<size_t>(a->h * a->pitch)), 0);
    SDL_FreeSurface(a);
    SDL_FreeSurface(b);
}

enum class RedrawCase { Headless, OpenGLWindow, SoftwareWindow };
class Redraw : public TableFixture, public ::testing::WithParamInterface<RedrawCase> {};

TEST_P(Redraw, FramesWhereOnlyParticlesMovedKeepThePictureOfAFullRedraw) {
    const bool window = GetParam() != RedrawCase::Headless;
#if defined(__SANITIZE_ADDRESS__)
    // The GL driver SDL loads for an off-screen window keeps allocations it never frees, and it is unloaded
    // again before the leak check, which then cannot even name it. The normal build runs this case.
    if (GetParam() == RedrawCase::OpenGLWindow)
        GTEST_SKIP() << "the system's GL driver leaks under LeakSanitizer";
#endif
    // The render driver SDL is asked for, as a user would ask for it.
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, GetParam() == RedrawCase::SoftwareWindow ? "software" : "opengl");
    if (window) {
        SDL_setenv("SDL_VIDEODRIVER", "offscreen", 1);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << "no off-screen video: " << SDL_GetError();
    }
    Display& display = Display::instance();
    const auto closeDisplay = [&] {
        display.close();
        if (window) SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_ResetHint(SDL_HINT_RENDER_DRIVER);
        SDL_ResetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION);
    };
    if (!display.open(!window, 640, 360, "test")) {
        closeDisplay();
        GTEST_SKIP() << "no renderer for an off-screen window";
    }
    if (window) {
        SDL_RendererInfo info;
        ASSERT_EQ(SDL_GetRendererInfo(display.renderer()->sdl(), &info), 0);
        EXPECT_EQ((info.flags & SDL_RENDERER_SOFTWARE) != 0, GetParam() == RedrawCase::SoftwareWindow)
            << info.name;
    }
    const bool drewFrames = Engine::instance().drawFrames;
    Engine::instance().drawFrames = true;
    dealt();
    SceneObject* card = SceneObject::Find(game().tablePiles()[3]->getCard()->name());
    ASSERT_NE(card, nullptr);
    SceneObject* sparkle = Templates::Instantiate("Prefab/boderParticle", card);
    ASSERT_NE(sparkle, nullptr);
    sparkle->setPosition(card->position());
    frame();
    const int before = display.framesDrawn();
    run(1.5);
    const int drawn = display.framesDrawn() - before;
    EXPECT_GE(drawn, 10);  // eight steps of the sparkle a second, and the clock
    EXPECT_LE(drawn, 16);
    const bool kept = display.writeShown(dir_ / "kept.png");
    const bool full = display.screenshot(dir_ / "full.png", Engine::instance().clearColor);
    Engine::instance().drawFrames = drewFrames;
    closeDisplay();
    ASSERT_TRUE(kept && full);
    expectSamePicture(dir_ / "kept.png", dir_ / "full.png");
}

INSTANTIATE_TEST_SUITE_P(Renderers, Redraw,
                         ::testing::Values(RedrawCase::Headless, RedrawCase::OpenGLWindow,
                                           RedrawCase::SoftwareWindow),
                         [](const auto& info) {
                             switch (info.param) {
                                 case RedrawCase::Headless:
                                     return "Headless";
                                 case RedrawCase::OpenGLWindow:
                                     return "OpenGLWindow";
                                 case RedrawCase::SoftwareWindow:
                                     return "SoftwareWindow";
                             }
                             return "";
                         });

// In a window drawn by the software renderer, an image stretched to its size on the screen and tinted must
// come out the same when an area cutting through it is redrawn as in a whole frame: SDL's own stretch of a
// clipped image samples the source from other positions.
TEST_F(Engine_, AnAreaRedrawnThroughAStretchedTintedImageMatchesAWholeFrame) {
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    SDL_setenv("SDL_VIDEODRIVER", "offscreen", 1);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << "no off-screen video: " << SDL_GetError();
    Display& display = Display::instance();
    const Vec2 screen = Camera::main().screenSize;
    const auto closeDisplay = [&] {
        display.close();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_ResetHint(SDL_HINT_RENDER_DRIVER);
        SDL_ResetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION);
        Camera::main().screenSize = screen;
    };
    if (!display.open(false, 640, 360, "test")) {
        closeDisplay();
        GTEST_SKIP() << "no software renderer for an off-screen window";
    }
    // A 16x16 gradient with see-through rows, drawn at 3.1 x 2.3 units (about 112 x 83 pixels).
    SDL_Surface* pixels = SDL_CreateRGBSurfaceWithFormat(0, 16, 16, 32, SDL_PIXELFORMAT_RGBA32);
    ASSERT_NE(pixels, nullptr);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            auto* p = static_cast<Uint8*>(pixels->pixels) + std::ptrdiff_t{pixels->pitch} * y +
                      std::ptrdiff_t{4} * x;
            p[0] = static_cast<Uint8>(x * 16);
            p[1] = static_cast<Uint8>(y * 16);
            p[2] = static_cast<Uint8>((x + y) * 8);
            p[3] = static_cast<Uint8>(y % 4 == 0 ? 90 : 255);
        }
    SceneObject& object = SceneManager::sceneRoot().CreateChild("Stretched");
    auto& image = object.AddComponent<Image>();
    image.sprite = Texture::fromSurface("(gradient)", pixels);
    image.color = {1.f, 0.6f, 0.3f, 0.7f};
    object.setSize({3.1f, 2.3f});
    const Color clear{0.1f, 0.3f, 0.2f, 1};
    display.render(clear);
    const Vec2 centre = Camera::main().worldToScreen({0, 0});
    display.renderArea(clear, {static_cast<int>(centre.x) - 23, static_cast<int>(centre.y) - 17, 31, 29});
    const bool kept = display.writeShown(dir_ / "kept.png");
    const bool full = display.screenshot(dir_ / "full.png", clear);
    image.sprite.reset();
    closeDisplay();
    ASSERT_TRUE(kept && full);
    expectSamePicture(dir_ / "kept.png", dir_ / "full.png");
}

TEST_F(Engine_, TapDragDropAndCancel) {
    load("Menu");
    std::vector<std::string> log;
    const auto box = [&](const char* name, Vec2 at) -> Pointer& {
        SceneObject& o = SceneManager::sceneRoot().CreateChild(name);
        o.AddComponent<Image>();
        o.setSize({1, 1});
        o.setPosition({at.x, at.y, 0});
        auto& p = o.AddComponent<Pointer>();
        p.log = &log;
        p.tag = name;
        return p;
    };
    Pointer& a = box("A", {0, 0});
    box("B", {3, 0});
    auto& events = EventSystem::current();
    const Camera& cam = Camera::main();
    const Vec2 at = cam.worldToScreen({0, 0}), over = cam.worldToScreen({3, 0});
    // A tap: press and release without passing the threshold.
    events.pointerDown(0, at);
    events.pointerMove(0, at + Vec2{3, 0});
    events.pointerUp(0, at + Vec2{3, 0});
    EXPECT_EQ(log, (std::vector<std::string>{"A:down", "A:up", "A:click"}));
    // A drag onto B: drop on B first, then the drag ends on A; no click.
    log.clear();
    events.pointerDown(0, at);
    events.pointerMove(0, at + Vec2{40, 0});
    events.pointerMove(0, over);
    events.pointerUp(0, over);
    EXPECT_EQ(log, (std::vector<std::string>{"A:down", "A:begin", "A:drag", "A:up", "B:drop", "A:end"}));
    // A cancelled drag: nothing follows the begin.
    a.gameObject().GetComponent<Image>()->raycastTarget = true;
    a.cancel = true;
    log.clear();
    events.pointerDown(0, at);
    events.pointerMove(0, at + Vec2{40, 0});
    events.pointerMove(0, over);
    events.pointerUp(0, over);
    EXPECT_EQ(log, (std::vector<std::string>{"A:down", "A:begin", "A:up"}));
}

}  // namespace
}  // namespace cascade::test

#pragma once
// Draws the scene tree through an SDL renderer: roots in canvas order, each subtree depth first in sibling
// order (later siblings on top). Graphics call the primitives below.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Math.h"

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Rect;
struct SDL_FRect;
typedef struct _TTF_Font TTF_Font;

namespace cascade {

class Camera;
class SceneObject;
class Texture;

// How a drawn texture combines with what is under it: the usual alpha blend, or added light (glows, sparks).
enum class BlendMode { Alpha, Additive };

class Renderer {
public:
    Renderer(SDL_Renderer* sdl, const Camera& camera);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Clears to the colour and draws every active graphic of the loaded scenes.
    void renderScene(Color clear);
    // The same inside one screen area only; the rest of the target keeps what it shows.
    void renderSceneArea(Color clear, PixelRect area);
    // Walks the scene as a frame would and makes every texture its images are drawn from (the copies at
    // their on-screen size, Texture::atSize, and the halved levels, Texture::forSize), drawing nothing.
    // Headless, the display does it before it makes its first target: the felt's decoded pixels, its copy
    // and the target are never in memory at once, and every image decoded for an upload has been let go
    // before the frame's largest buffers are made.
    void makeUploads();
    // Whether the walk of makeUploads is under way.
    bool makingUploadsOnly() const { return uploadsOnly_; }
    // Whether that walk leaves this image for later: its first pass skips the images still being decoded
    // ahead, so the others are decoded and uploaded meanwhile.
    bool leavesForLater(const Texture& texture) const;

    // What a frame would show, as hashes: `still` of everything but the changes graphics keep inside boxes of
    // their own (Graphic::hashMotion), `motion` of those, and `motionArea` the screen pixels their boxes
    // cover now. Equal signatures mean an unchanged picture; when only `motion` differs, redrawing the motion
    // areas of both frames brings the picture up to date.
    struct Signature {
        uint64_t still = 0, motion = 0;
        PixelRect motionArea;
    };
    static Signature sceneSignature(const Camera& camera);

    // ---- primitives (local rectangles are in the object's units, transformed by world)
    void drawTexture(Texture& texture, Rect local, const Affine& world, Color tint,
                     BlendMode blend = BlendMode::Alpha);
    // Draws the part src (texture pixels, y down from the top-left) of the texture into local.
    void drawTexturePart(Texture& texture, Rect src, Rect local, const Affine& world, Color tint,
                         BlendMode blend = BlendMode::Alpha);
    // Draws the whole texture from a copy made at its on-screen size, pixel for pixel (without blending when
    // the image and the tint are opaque); a turned or mirrored draw goes the way of drawTexture.
    void drawTextureAtScreenSize(Texture& texture, Rect local, const Affine& world, Color tint);
    void fillRect(Rect local, const Affine& world, Color color);

    struct TextMetrics {
        float width = 0, height = 0, ascent = 0;
    };
    // Pixel metrics of one run of text at a pixel size.
    TextMetrics measure(const std::string& utf8, bool bold, bool italic, int pixelSize);
    // Draws a run with its top-left at a point of the object's local space; pixelScale converts local units
    // to screen pixels (for placing) and the run is rasterised at pixelSize.
    void drawText(const std::string& utf8, bool bold, bool italic, int pixelSize, Vec2 localTopLeft,
                  float pixelScale, const Affine& world, Color color);

    SDL_Renderer* sdl() const { return sdl_; }
    const Camera& camera() const { return camera_; }

private:
    void drawObject(const SceneObject& object, const Affine& parentWorld, float alpha);
    // The object's rectangle on the screen, in pixels (y down), as an upright box around it.
    Rect screenBounds(const SceneObject& object, const Affine& world) const;
    void drawAll(Color clear, const PixelRect* area);
    // Whether a draw centred there (screen pixels) and reaching no further than radius shows nothing.
    bool outside(Vec2 centre, float radius) const;
    // Sets the renderer's clip to the mask clip within the area being redrawn (either may be absent).
    void applyClip();
    TTF_Font* font(bool bold, int pixelSize);
    void evictText();
    // Draws a texture (tinted) into a screen rectangle, turned by a clockwise screen angle about its centre.
    void copy(SDL_Texture* texture, const SDL_Rect* src, const SDL_FRect& dst, double angle, int flip,
              Color tint);
    // Software renderer into a window: an upright draw at another size than its source goes through a copy
    // stretched to that size with the tint applied (stretched_), drawn pixel for pixel. False when the draw
    // is left to SDL (already pixel for pixel, or no copy could be made).
    bool drawStretched(SDL_Texture* texture, const SDL_Rect* src, const SDL_FRect& dst, Color tint);
    // A number of its own for each texture drawn stretched, kept with the texture, so that a texture made
    // later at the same address is never taken for it.
    uint64_t textureId(SDL_Texture* texture);
    void evictStretched();

    SDL_Renderer* sdl_;
    const Camera& camera_;
    std::map<std::pair<bool, int>, TTF_Font*> fonts_;
    struct CachedText {
        SDL_Texture* texture = nullptr;
        int w = 0, h = 0;
        int64_t lastFrame = 0;
    };
    std::map<std::string, CachedText> textCache_;
    // SDL's software renderer stretches an image anew at every draw, into a scratch image it then blends
    // (through a blend many times slower once the image is tinted), and stretches a clipped image from
    // other positions than a whole one. Into a window it draws (stretchCopies_) such a draw is made from a
    // copy stretched the way SDL stretches it, with the tint applied, kept while it is drawn from frame to
    // frame: drawn pixel for pixel, it costs one plain blend and is clipped exactly.
    bool stretchCopies_ = false;
    struct StretchKey {
        uint64_t texture;
        int x, y, w, h;      // the part of the texture
        int width, height;   // the size drawn
        uint8_t r, g, b, a;  // the tint
        auto operator<=>(const StretchKey&) const = default;
    };
    struct Stretched {
        SDL_Texture* texture = nullptr;
        int64_t lastFrame = 0;
    };
    std::map<StretchKey, Stretched> stretched_;
    uint64_t lastTextureId_ = 0;
    int64_t frame_ = 0;
    // The clip of the RectMask being drawn, in whole screen pixels; none outside every mask.
    std::optional<Rect> clip_;
    PixelRect area_;                  // the area being redrawn; empty while a whole frame is drawn
    bool uploadsOnly_ = false;        // makeUploads: every primitive makes its textures and draws nothing
    bool skipDecodingAhead_ = false;  // and its first walk leaves out the images still decoded ahead
};

// The roots of the loaded scenes in drawing order: by canvas sorting order, then scene before persistent
// objects, then sibling order. The event system hits them in the reverse order.
std::vector<SceneObject*> drawRoots();

}  // namespace cascade

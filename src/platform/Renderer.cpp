/*
 * Draws the tree of scene objects through SDL. One walk goes down from the sorted roots, gathering
 * matrix, group alpha and clip, and hands the renderer to each enabled graphic, which calls the
 * texture, rectangle or text methods. These turn local rectangles into screen pixels and drop what
 * lies outside. The same walk serves whole frames, a single area and a pass that only prepares
 * textures, steered by the members area_, clip_ and uploadsOnly_. Text and stretched copies are
 * cached with the frame of their last use and evicted after each frame. A separate walk hashes the
 * scene without drawing it.
 */
#include "platform/Renderer.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <string_view>

#include "platform/Camera.h"
#include "platform/Canvas.h"
#include "platform/Graphic.h"
#include "platform/Log.h"
#include "platform/RectMask.h"
#include "platform/SceneManager.h"
#include "platform/SceneObject.h"
#include "platform/Texture.h"

namespace cascade {
namespace {

// A root without a canvas counts as order 0, so a canvas with a negative order is drawn behind it
// and one with a positive order in front.
int sortingOrderOf(const SceneObject& root) {
    const Canvas* canvas = root.GetComponent<Canvas>();
    return canvas ? canvas->sortingOrder : 0;
}

float groupAlpha(const SceneObject& object) {
    const CanvasGroup* group = object.GetComponent<CanvasGroup>();
    return group ? group->alpha : 1.f;
}

// The screen pixels a world box covers, one pixel more on each side for filtering and rounding.
PixelRect screenArea(const Camera& camera, Rect box) {
    // The corners may swap places on the way to the screen, hence min and max. A box from 10.4 to
    // 20.2 across becomes x0 = 9 and x1 = 22, so it is 13 pixels wide.
    const Vec2 a = camera.worldToScreen({box.x, box.y}),
               b = camera.worldToScreen({box.x + box.w, box.y + box.h});
    const int x0 = static_cast<int>(std::floor(std::min(a.x, b.x))) - 1,
              y0 = static_cast<int>(std::floor(std::min(a.y, b.y))) - 1,
              x1 = static_cast<int>(std::ceil(std::max(a.x, b.x))) + 1,
              y1 = static_cast<int>(std::ceil(std::max(a.y, b.y))) + 1;
    return {x0, y0, x1 - x0, y1 - y0};
}

// Follows the same path as drawObject, multiplying matrices on the way down, but folds what it
// meets into the signature. An inactive object ends its branch without adding anything, so
// switching an object on or off changes the hash. Matrix and rectangle are added only for enabled
// graphics.
void hashObject(const SceneObject& object, const Affine& parentWorld, const Camera& camera,
                Renderer::Signature& signature) {
    if (!object.activeSelf()) return;
    uint64_t& hash = signature.still;
    const Affine world = parentWorld * object.localMatrix();
    hashFloat(hash, groupAlpha(object));
    for (const auto& c : object.components()) {
        const auto* graphic = dynamic_cast<const Graphic*>(c.get());
        if (!graphic || !graphic->enabled) continue;
        for (float v : {world.a, world.b, world.c, world.d, world.tx, world.ty}) hashFloat(hash, v);
        const Rect r = object.localRect();
        for (float v : {r.x, r.y, r.w, r.h}) hashFloat(hash, v);
        graphic->hashInto(hash);
        Rect box;
        // Motion goes into a hash of its own, and the screen area it covers grows to hold every
        // moving box. A box without width or height adds no area.
        if (graphic->hashMotion(signature.motion, box) && box.w > 0 && box.h > 0)
            signature.motionArea = signature.motionArea.united(screenArea(camera, box));
    }
    // The count goes in before the children, so the same objects nested in another way give
    // another hash.
    hashCombine(hash, object.children().size());
    for (const auto& ch : object.children()) hashObject(*ch, world, camera, signature);
}

// Clamped first, because a value above 1 would not fit in eight bits. The product is cut, not
// rounded: 0.5 gives 127.
Uint8 channel(float v) {
    return static_cast<Uint8>(std::clamp(v, 0.f, 1.f) * 255);
}

}  // namespace

// The order is back to front. Scene roots are collected before persistent ones and the sort is
// stable, so at equal sorting order a persistent root is drawn later, on top. The pointers own
// nothing and hold only while the tree keeps these objects.
std::vector<SceneObject*> drawRoots() {
    std::vector<SceneObject*> roots;
    for (SceneObject* top : {&SceneManager::sceneRoot(), &SceneManager::persistentRoot()})
        for (const auto& ch : top->children()) roots.push_back(ch.get());
    std::stable_sort(roots.begin(), roots.end(), [](const SceneObject* a, const SceneObject* b) {
        return sortingOrderOf(*a) < sortingOrderOf(*b);
    });
    return roots;
}

void hashFloat(uint64_t& hash, float value) {
    // Quantise so float noise below a hundredth of a pixel does not count as a change.
    hashCombine(hash, static_cast<uint64_t>(static_cast<int64_t>(value * 4096.f)));
}

// Adds the colour only; hashObject has already added the matrix and the rectangle.
void Graphic::hashInto(uint64_t& hash) const {
    for (float v : {color.r, color.g, color.b, color.a}) hashFloat(hash, v);
}

Renderer::Renderer(SDL_Renderer* sdl, const Camera& camera) : sdl_(sdl), camera_(camera) {
    // The font library is started only if nobody has done so yet. A failure is logged and
    // construction goes on: fonts then fail to open, and text is left out while the rest is drawn.
    if (!TTF_WasInit() && TTF_Init() != 0) Log::error(std::string("Font system failed: ") + TTF_GetError());
    SDL_RendererInfo info;
    // Cached stretched copies are used only by a software renderer that belongs to a window and
    // can draw into textures. The order of the tests matters: the flags are read only after
    // SDL_GetRendererInfo has filled them in.
    stretchCopies_ = SDL_RenderGetWindow(sdl) != nullptr && SDL_GetRendererInfo(sdl, &info) == 0 &&
                     (info.flags & SDL_RENDERER_SOFTWARE) != 0 &&
                     (info.flags & SDL_RENDERER_TARGETTEXTURE) != 0;
}

// The cached textures belong to the SDL renderer, so this object must be destroyed while that
// renderer still exists.
Renderer::~Renderer() {
    for (auto& [key, copy] : stretched_) SDL_DestroyTexture(copy.texture);
    for (auto& [key, cached] : textCache_) SDL_DestroyTexture(cached.texture);
    for (auto& [key, f] : fonts_) TTF_CloseFont(f);
    Texture::releaseAllUploads();
}

Renderer::Signature Renderer::sceneSignature(const Camera& camera) {
    Signature signature;
    // The camera goes in first, so a resized screen or a moved centre changes the signature even
    // when no object has changed.
    for (float v : {camera.screenSize.x, camera.screenSize.y, camera.center.x, camera.center.y})
        hashFloat(signature.still, v);
    for (SceneObject* root : drawRoots()) hashObject(*root, Affine{}, camera, signature);
    return signature;
}

void Renderer::renderScene(Color clear) {
    drawAll(clear, nullptr);
}

void Renderer::renderSceneArea(Color clear, PixelRect area) {
    // An empty area returns before the frame counter moves, so the caches do not age either. It
    // also must not reach drawAll, where an empty area_ means the whole screen.
    if (!area.empty()) drawAll(clear, &area);
}

// Walks the scene as a draw would, but the texture methods stop once they have asked for the size
// they need, and fillRect and drawText return at once. Culling still applies, so images that are
// hidden or off screen are not prepared. The frame counter stays as it is.
void Renderer::makeUploads() {
    // First the images not decoded ahead, while the decoding thread is still at its own; then the rest,
    // which wait for it.
    uploadsOnly_ = true;
    for (const bool waitForAhead : {false, true}) {
        skipDecodingAhead_ = !waitForAhead;
        for (SceneObject* root : drawRoots()) drawObject(*root, Affine{}, 1.f);
    }
    uploadsOnly_ = skipDecodingAhead_ = false;
}

// Can be true only in the first pass of makeUploads; in ordinary drawing the flag is off and no
// image is put off.
bool Renderer::leavesForLater(const Texture& texture) const {
    return skipDecodingAhead_ && TextureCache::decodingAhead(texture.name());
}

void Renderer::drawAll(Color clear, const PixelRect* area) {
    // Raised before the walk, so everything drawn now is stamped with this frame and survives the
    // eviction at the end.
    ++frame_;
    SDL_SetRenderDrawColor(sdl_, static_cast<Uint8>(clear.r * 255), static_cast<Uint8>(clear.g * 255),
                           static_cast<Uint8>(clear.b * 255), 255);
    if (area) {
        // Clearing ignores the clip rectangle, so the area is filled instead.
        const SDL_Rect clip{area->x, area->y, area->w, area->h};
        SDL_RenderSetClipRect(sdl_, &clip);
        SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_NONE);
        SDL_RenderFillRect(sdl_, &clip);
        area_ = *area;
    } else {
        SDL_RenderClear(sdl_);
    }
    // The area fill above switched blending off, and fillRect expects to find and leave this mode.
    SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_BLEND);
    for (SceneObject* root : drawRoots()) drawObject(*root, Affine{}, 1.f);
    if (area) SDL_RenderSetClipRect(sdl_, nullptr);
    // Emptied again so that outside and applyClip measure against the whole screen in the next
    // walk.
    area_ = {};
    evictText();
    evictStretched();
}

// All four corners are needed because a turned rectangle can reach furthest with any of them: a
// square of 10 pixels turned by 45 degrees gets a box about 14.1 wide. Masks clip to this upright
// box.
Rect Renderer::screenBounds(const SceneObject& object, const Affine& world) const {
    const Rect r = object.localRect();
    const Vec2 corners[] = {world.apply({r.x, r.y}), world.apply({r.x + r.w, r.y}),
                            world.apply({r.x, r.y + r.h}), world.apply({r.x + r.w, r.y + r.h})};
    Vec2 low = camera_.worldToScreen(corners[0]), high = low;
    for (const Vec2& corner : corners) {
        const Vec2 p = camera_.worldToScreen(corner);
        low = {std::min(low.x, p.x), std::min(low.y, p.y)};
        high = {std::max(high.x, p.x), std::max(high.y, p.y)};
    }
    return {low.x, low.y, high.x - low.x, high.y - low.y};
}

// Draws an object's own graphics first and its children after, so children lie on top. Matrix and
// alpha are passed down by value, while clip_ is shared state that a mask must put back before its
// siblings are drawn.
void Renderer::drawObject(const SceneObject& object, const Affine& parentWorld, float alpha) {
    if (!object.activeSelf()) return;
    const Affine world = parentWorld * object.localMatrix();
    alpha *= groupAlpha(object);
    // Alpha multiplies down the tree, so the whole branch is skipped, not just this object.
    if (alpha <= 0.001f) return;
    const std::optional<Rect> outerClip = clip_;
    const auto* mask = object.GetComponent<RectMask>();
    const bool masking = mask != nullptr && mask->enabled;
    if (masking) {
        const Rect b = screenBounds(object, world);
        // Rounded outwards so that pixels covered in part stay inside: 10.3 to 20.6 becomes 10 to
        // 21.
        float left = std::floor(b.x), top = std::floor(b.y), right = std::ceil(b.x + b.w),
              bottom = std::ceil(b.y + b.h);
        // A nested mask can only narrow the clip around it, never widen it.
        if (outerClip) {
            left = std::max(left, outerClip->x);
            top = std::max(top, outerClip->y);
            right = std::min(right, outerClip->x + outerClip->w);
            bottom = std::min(bottom, outerClip->y + outerClip->h);
        }
        // Leaving here is possible without any restoring, because clip_ has not been changed yet.
        if (right <= left || bottom <= top) return;
        if (!area_.empty() &&
            (right <= static_cast<float>(area_.x) || left >= static_cast<float>(area_.x + area_.w) ||
             bottom <= static_cast<float>(area_.y) || top >= static_cast<float>(area_.y + area_.h)))
            return;  // nothing of it lies in the area being redrawn
        clip_ = Rect{left, top, right - left, bottom - top};
        applyClip();
    }
    // Inside a clip, graphics wholly outside it are not drawn at all (a long scrolled list draws only the
    // rows in sight); their children may reach further, so they are still visited.
    bool visible = true;
    if (clip_) {
        const Rect b = screenBounds(object, world);
        // The comparisons are strict, so a box that merely touches the clip's edge does not count
        // as visible.
        visible = b.x < clip_->x + clip_->w && b.x + b.w > clip_->x && b.y < clip_->y + clip_->h &&
                  b.y + b.h > clip_->y;
    }
    if (visible) {
        for (const auto& c : object.components()) {
            auto* graphic = dynamic_cast<Graphic*>(c.get());
            // The draw methods take no separate alpha, so the graphic has to work this one into
            // the colour it passes to them.
            if (graphic && graphic->enabled) graphic->draw(*this, world, alpha);
        }
    }
    for (const auto& ch : object.children()) drawObject(*ch, world, alpha);
    if (masking) {
        clip_ = outerClip;
        applyClip();
    }
}

// Gives SDL the overlap of clip_ and area_, or whichever of the two is set, or no clip when
// neither is. It has to run after every change of clip_, since SDL keeps its own copy of the
// rectangle.
void Renderer::applyClip() {
    if (uploadsOnly_) return;
    int left = 0, top = 0, right = 0, bottom = 0;
    if (clip_) {
        // The casts lose nothing: drawObject has already rounded the edges to whole pixels.
        left = static_cast<int>(clip_->x);
        top = static_cast<int>(clip_->y);
        right = static_cast<int>(clip_->x + clip_->w);
        bottom = static_cast<int>(clip_->y + clip_->h);
    }
    if (!area_.empty()) {
        if (clip_) {
            left = std::max(left, area_.x);
            top = std::max(top, area_.y);
            right = std::min(right, area_.x + area_.w);
            bottom = std::min(bottom, area_.y + area_.h);
        } else {
            left = area_.x;
            top = area_.y;
            right = area_.x + area_.w;
            bottom = area_.y + area_.h;
        }
    } else if (!clip_) {
        SDL_RenderSetClipRect(sdl_, nullptr);
        return;
    }
    // drawObject never enters a mask that misses the area being redrawn, so the intersection is not empty.
    const SDL_Rect rect{left, top, std::max(right - left, 1), std::max(bottom - top, 1)};
    SDL_RenderSetClipRect(sdl_, &rect);
}

bool Renderer::outside(Vec2 centre, float radius) const {
    // Off screen, or off the area being redrawn: a draw the renderer would clip away whole costs it a
    // draw call all the same.
    const float x0 = area_.empty() ? 0.f : static_cast<float>(area_.x),
                y0 = area_.empty() ? 0.f : static_cast<float>(area_.y),
                x1 = area_.empty() ? camera_.screenSize.x : static_cast<float>(area_.x + area_.w),
                y1 = area_.empty() ? camera_.screenSize.y : static_cast<float>(area_.y + area_.h);
    // Tests a square of half-width radius around the centre. With the left edge at 0, a centre at
    // -30 is outside for radius 20 and may be visible for radius 40.
    return centre.x + radius < x0 || centre.y + radius < y0 || centre.x - radius > x1 ||
           centre.y - radius > y1;
}

void Renderer::drawTexture(Texture& texture, Rect local, const Affine& world, Color tint, BlendMode blend) {
    drawTexturePart(texture,
                    {0, 0, static_cast<float>(texture.width()), static_cast<float>(texture.height())}, local,
                    world, tint, blend);
}

// src is given in pixels of the full-size texture and local in the object's units, where a
// negative width or height is allowed. The cheap rejections come first, so a draw that shows
// nothing never asks the texture for an upload.
void Renderer::drawTexturePart(Texture& texture, Rect src, Rect local, const Affine& world, Color tint,
                               BlendMode blend) {
    if (tint.a <= 0.001f || local.w == 0 || local.h == 0 || leavesForLater(texture)) return;
    const float ppu = camera_.pixelsPerUnit();
    // A negative determinant means the matrix mirrors, which becomes a vertical flip in the copy
    // at the end.
    const float det = world.a * world.d - world.b * world.c;
    const float wpx = std::fabs(local.w) * world.scaleX() * ppu,
                hpx = std::fabs(local.h) * world.scaleY() * ppu;
    if (wpx < 0.25f || hpx < 0.25f) return;
    const Vec2 centre = camera_.worldToScreen(world.apply({local.x + local.w / 2, local.y + local.h / 2}));
    const float radius = (wpx + hpx);  // generous bound for rotated quads
    if (outside(centre, radius)) return;
    const float fullW = static_cast<float>(texture.width());
    // Keeps the divisions by fullW and src.w below from dividing by zero.
    if (fullW <= 0 || src.w <= 0 || src.h <= 0) return;
    // Asks by the width the whole texture would have at this scale. A part 100 wide out of 400,
    // shown 50 pixels wide, asks for 50 * 400 / 100 = 200.
    SDL_Texture* level = texture.forSize(sdl_, wpx * fullW / src.w);
    if (!level || uploadsOnly_) return;
    int lw = 0, lh = 0;
    SDL_QueryTexture(level, nullptr, nullptr, &lw, &lh);
    // The level may be smaller than the full texture, so the source rectangle is scaled to it:
    // with a level 200 wide for a texture of 400, x = 100 becomes 50. Below, a part is kept at
    // least one pixel wide and high so that a thin slice does not vanish.
    const float sx = lw / fullW, sy = lh / static_cast<float>(texture.height());
    const SDL_Rect srcRect{static_cast<int>(std::lround(src.x * sx)),
                           static_cast<int>(std::lround(src.y * sy)),
                           std::max(1, static_cast<int>(std::lround(src.w * sx))),
                           std::max(1, static_cast<int>(std::lround(src.h * sy)))};
    SDL_FRect dst{centre.x - wpx / 2, centre.y - hpx / 2, wpx, hpx};
    // SDL turns clockwise for positive angles, so the sign is reversed.
    const double angle = -world.rotationDegrees();
    if (std::fabs(angle) < 0.01) {
        // Upright parts snap their edges to whole pixels, so the slices of a 9-sliced image meet without
        // seams.
        const float x0 = std::round(dst.x), y0 = std::round(dst.y);
        // The size is the distance between the rounded edges, not the rounded size. Slices from 0
        // to 10.4 and from 10.4 to 20.8 become 0 to 10 and 10 to 21, sharing an edge.
        dst = {x0, y0, std::max(1.f, std::round(dst.x + dst.w) - x0),
               std::max(1.f, std::round(dst.y + dst.h) - y0)};
    }
    // Textures are shared by every graphic that shows them, so the mode is set for each draw.
    SDL_SetTextureBlendMode(level, blend == BlendMode::Additive ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND);
    copy(level, &srcRect, dst, angle, det < 0 ? SDL_FLIP_VERTICAL : SDL_FLIP_NONE, tint);
}

void Renderer::drawTextureAtScreenSize(Texture& texture, Rect local, const Affine& world, Color tint) {
    const float det = world.a * world.d - world.b * world.c;
    // A copy at exact size fits only an upright, unmirrored rectangle of positive size; every
    // other case takes the general path.
    if (std::fabs(world.rotationDegrees()) >= 0.01 || det <= 0 || local.w <= 0 || local.h <= 0) {
        drawTexture(texture, local, world, tint);
        return;
    }
    if (tint.a <= 0.001f) return;
    // Its top-left corner snapped as drawTexture snaps it, its size rounded to whole pixels wherever it is
    // (a gliding card keeps one copy).
    const float ppu = camera_.pixelsPerUnit();
    const float wpx = local.w * world.scaleX() * ppu, hpx = local.h * world.scaleY() * ppu;
    const Vec2 centre = camera_.worldToScreen(world.apply({local.x + local.w / 2, local.y + local.h / 2}));
    if (wpx < 0.25f || hpx < 0.25f || outside(centre, wpx + hpx)) return;
    const float x0 = std::round(centre.x - wpx / 2), y0 = std::round(centre.y - hpx / 2);
    // Rounding the size by itself makes it independent of the position. A width of 100.4 is always
    // 100 here, whereas snapping both edges would give 100 at x = 0 but 101 at x = 0.3, and so a
    // second copy.
    const int w = std::max(1, static_cast<int>(std::round(wpx))),
              h = std::max(1, static_cast<int>(std::round(hpx)));
    if (leavesForLater(texture)) return;
    SDL_Texture* copy = texture.atSize(sdl_, w, h);
    if (!copy || uploadsOnly_) return;
    // Blending can be left out only if neither the picture nor the tint lets anything through. The
    // mode is set for each draw because the tint may differ next time.
    SDL_SetTextureBlendMode(copy, texture.opaque() && tint.a >= 1 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    this->copy(copy, nullptr, {x0, y0, static_cast<float>(w), static_cast<float>(h)}, 0, SDL_FLIP_NONE, tint);
}

void Renderer::fillRect(Rect local, const Affine& world, Color color) {
    if (uploadsOnly_) return;
    // An upright rectangle is filled directly: in software that is several times cheaper than stretching a
    // texture over it, and an opaque fill needs no blending at all.
    if (std::fabs(world.b) < 1e-6f && std::fabs(world.c) < 1e-6f) {
        // Two opposite corners are enough for an upright rectangle; the min and fabs below put
        // them in order if the axis or a negative size reverses them.
        const Vec2 a = camera_.worldToScreen(world.apply({local.x, local.y}));
        const Vec2 b = camera_.worldToScreen(world.apply({local.x + local.w, local.y + local.h}));
        const SDL_FRect rect{std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x),
                             std::fabs(b.y - a.y)};
        const bool opaque = color.a >= 1;
        SDL_SetRenderDrawBlendMode(sdl_, opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(sdl_, channel(color.r), channel(color.g), channel(color.b), channel(color.a));
        SDL_RenderFillRectF(sdl_, &rect);
        // Puts back the mode that drawAll set for the rest of the frame.
        SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_BLEND);
        return;
    }
    // Made once, at the first turned rectangle. Its pixels are white so that the tint alone
    // decides the colour.
    static const std::shared_ptr<Texture> white = [] {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 32, SDL_PIXELFORMAT_RGBA32);
        if (s) SDL_FillRect(s, nullptr, 0xFFFFFFFFu);
        return Texture::fromSurface("(white)", s);
    }();
    drawTexture(*white, local, world, color);
}

TTF_Font* Renderer::font(bool bold, int pixelSize) {
    const auto key = std::make_pair(bold, pixelSize);
    auto it = fonts_.find(key);
    if (it != fonts_.end()) return it->second;
    const std::string file =
        std::string(CASCADE_FONT_DIR) + (bold ? "/DejaVuSans-Bold.ttf" : "/DejaVuSans.ttf");
    TTF_Font* f = TTF_OpenFont(file.c_str(), pixelSize);
    if (!f) Log::error("Font could not be opened: " + file + ": " + TTF_GetError());
    // A font that failed to open is stored as null too, so the error is logged once per style and
    // size and not at every draw.
    fonts_[key] = f;
    return f;
}

Renderer::TextMetrics Renderer::measure(const std::string& utf8, bool bold, bool italic, int pixelSize) {
    TTF_Font* f = font(bold, std::max(1, pixelSize));
    if (!f) return {};
    // Upright and italic text share one open font, so the style left by the previous call must be
    // overwritten each time.
    TTF_SetFontStyle(f, italic ? TTF_STYLE_ITALIC : TTF_STYLE_NORMAL);
    int w = 0, h = 0;
    TTF_SizeUTF8(f, utf8.c_str(), &w, &h);
    // The height is the font's line spacing, not the height of this text, so lines of one size are
    // spaced alike.
    return {static_cast<float>(w), static_cast<float>(TTF_FontLineSkip(f)),
            static_cast<float>(TTF_FontAscent(f))};
}

void Renderer::drawText(const std::string& utf8, bool bold, bool italic, int pixelSize, Vec2 localTopLeft,
                        float pixelScale, const Affine& world, Color color) {
    if (uploadsOnly_ || utf8.empty() || pixelSize < 1 || pixelScale <= 0) return;
    std::string key;
    key.reserve(utf8.size() + 12);
    // Bold text of size 24 reading "Score" gets the key "b-24|Score". The bar keeps digits at the
    // start of a text apart from the size. The colour is left out because it is applied at drawing
    // time.
    key.append(bold ? "b" : "-")
        .append(italic ? "i" : "-")
        .append(std::to_string(pixelSize))
        .append("|")
        .append(utf8);
    auto it = textCache_.find(key);
    if (it == textCache_.end()) {
        CachedText cached;
        if (TTF_Font* f = font(bold, pixelSize)) {
            TTF_SetFontStyle(f, italic ? TTF_STYLE_ITALIC : TTF_STYLE_NORMAL);
            // Rendered in white, so that one texture serves every colour through the tint.
            if (SDL_Surface* s = TTF_RenderUTF8_Blended(f, utf8.c_str(), SDL_Color{255, 255, 255, 255})) {
                cached.texture = SDL_CreateTextureFromSurface(sdl_, s);
                cached.w = s->w;
                cached.h = s->h;
                SDL_FreeSurface(s);
                if (cached.texture) SDL_SetTextureBlendMode(cached.texture, SDL_BLENDMODE_BLEND);
            }
        }
        // An entry is stored even when rendering failed; its null texture stops the same text from
        // being tried again each frame.
        it = textCache_.emplace(std::move(key), cached).first;
    }
    CachedText& cached = it->second;
    // Stamped before the test for being outside, so text that is drawn off screen keeps its
    // texture.
    cached.lastFrame = frame_;
    if (!cached.texture) return;
    // pixelScale is texture pixels per local unit: 120 pixels at scale 2 cover 60 units. Local y
    // points up, so the centre lies half the height below the top.
    const float w = cached.w / pixelScale, h = cached.h / pixelScale;
    const Vec2 centreLocal{localTopLeft.x + w / 2, localTopLeft.y - h / 2};
    const Vec2 centre = camera_.worldToScreen(world.apply(centreLocal));
    const float ppu = camera_.pixelsPerUnit();
    const float wpx = w * world.scaleX() * ppu, hpx = h * world.scaleY() * ppu;
    if (outside(centre, wpx + hpx)) return;
    const SDL_FRect dst{centre.x - wpx / 2, centre.y - hpx / 2, wpx, hpx};
    copy(cached.texture, nullptr, dst, -world.rotationDegrees(), SDL_FLIP_NONE, color);
}

// The common last step of texture and text draws. The tint is set on every call because the
// texture is shared and keeps whatever the previous draw left on it, including one made by
// drawStretched.
void Renderer::copy(SDL_Texture* texture, const SDL_Rect* src, const SDL_FRect& dst, double angle, int flip,
                    Color tint) {
    const bool upright = std::fabs(angle) < 0.01 && flip == SDL_FLIP_NONE;
    if (upright && stretchCopies_ && drawStretched(texture, src, dst, tint)) return;
    SDL_SetTextureColorMod(texture, channel(tint.r), channel(tint.g), channel(tint.b));
    SDL_SetTextureAlphaMod(texture, channel(tint.a));
    if (upright)
        SDL_RenderCopyF(sdl_, texture, src, &dst);
    else
        SDL_RenderCopyExF(sdl_, texture, src, &dst, angle, nullptr, static_cast<SDL_RendererFlip>(flip));
}

// Keeps the stretched and tinted result of a draw, so that repeating it costs a plain copy without
// scaling. True means the draw is dealt with; false sends the caller to the ordinary copy, also
// when no target texture could be made.
bool Renderer::drawStretched(SDL_Texture* texture, const SDL_Rect* src, const SDL_FRect& dst, Color tint) {
    int textureWidth = 0, textureHeight = 0;
    SDL_QueryTexture(texture, nullptr, nullptr, &textureWidth, &textureHeight);
    const SDL_Rect part = src ? *src : SDL_Rect{0, 0, textureWidth, textureHeight};
    // The pixels SDL's software renderer would cover: each of the rectangle's numbers cut to a whole one.
    const SDL_Rect at{static_cast<int>(dst.x), static_cast<int>(dst.y), static_cast<int>(dst.w),
                      static_cast<int>(dst.h)};
    if (at.w == part.w && at.h == part.h) return false;  // pixel for pixel already
    if (at.w < 1 || at.h < 1) return true;               // nothing to cover
    // The tint is kept as the eight-bit values really used, so colours too close to differ on
    // screen share one copy.
    const StretchKey key{
        textureId(texture), part.x,          part.y,          part.w,         part.h, at.w, at.h,
        channel(tint.r),    channel(tint.g), channel(tint.b), channel(tint.a)};
    auto it = stretched_.find(key);
    if (it == stretched_.end()) {
        SDL_Texture* stretched =
            SDL_CreateTexture(sdl_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, at.w, at.h);
        if (!stretched) return false;
        // Stretched as SDL stretches a draw (linearly, from the part to the whole size), the tint applied.
        SDL_Texture* shown = SDL_GetRenderTarget(sdl_);
        SDL_BlendMode mode = SDL_BLENDMODE_BLEND;
        SDL_GetTextureBlendMode(texture, &mode);
        SDL_SetRenderTarget(sdl_, stretched);
        // Without blending, the picture's pixels and alpha replace the new texture's undefined
        // content instead of mixing with it.
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
        SDL_SetTextureColorMod(texture, key.r, key.g, key.b);
        SDL_SetTextureAlphaMod(texture, key.a);
        SDL_RenderCopy(sdl_, texture, &part, nullptr);
        // The source's blend mode and the render target are both put back, since the draws that
        // follow rely on them.
        SDL_SetTextureBlendMode(texture, mode);
        SDL_SetRenderTarget(sdl_, shown);
        it = stretched_.emplace(key, Stretched{stretched, frame_}).first;
    }
    it->second.lastFrame = frame_;
    SDL_BlendMode mode = SDL_BLENDMODE_BLEND;
    SDL_GetTextureBlendMode(texture, &mode);
    // The mode is taken from the source at each draw, so it need not be in the key: one copy
    // serves normal and additive drawing.
    SDL_SetTextureBlendMode(it->second.texture, mode);
    SDL_RenderCopy(sdl_, it->second.texture, nullptr, &at);
    return true;
}

// Numbers a texture at its first use. An address would not do as a key, because a new texture can
// be given the address of a destroyed one and would then be shown with the old one's copies. Zero
// is what SDL returns when no user data is set, so it stands for "not numbered yet".
uint64_t Renderer::textureId(SDL_Texture* texture) {
    auto id = reinterpret_cast<uintptr_t>(SDL_GetTextureUserData(texture));
    if (id == 0) {
        id = static_cast<uintptr_t>(++lastTextureId_);
        // The user data holds the number itself; it is never read through.
        SDL_SetTextureUserData(texture, reinterpret_cast<void*>(id));  // NOLINT(performance-no-int-to-ptr)
    }
    return id;
}

void Renderer::evictStretched() {
    // A copy not drawn in this frame or the one before goes: a fading image makes a new one every frame.
    for (auto it = stretched_.begin(); it != stretched_.end();) {
        // A copy last drawn in frame 10 is kept at the end of frame 11 and destroyed at the end of
        // frame 12.
        if (frame_ - it->second.lastFrame > 1) {
            SDL_DestroyTexture(it->second.texture);
            it = stretched_.erase(it);
        } else {
            ++it;
        }
    }
}

void Renderer::evictText() {
    // Texts not drawn for a few seconds (an old clock value, a closed dialog) are dropped.
    constexpr int64_t kKeepFrames = 240;
    for (auto it = textCache_.begin(); it != textCache_.end();) {
        // Age is counted in drawn frames, not in time, so it stands still while nothing is
        // redrawn. A text last drawn in frame 100 is kept through frame 340 and dropped in 341.
        if (frame_ - it->second.lastFrame > kKeepFrames) {
            SDL_DestroyTexture(it->second.texture);
            it = textCache_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace cascade

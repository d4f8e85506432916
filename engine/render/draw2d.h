// 2D drawing for overlays (the UI): coloured and textured rectangles with
// optional rounded corners, batched into as few draw calls as the textures
// allow. Call inside an overlay (render::addOverlay); quads queue up and are
// drawn at flush() or when the overlay returns. Without a GL context every
// call does nothing.
//
// Pixel coordinates: origin at the top-left of the drawable, y down. Canvas
// coordinates: the 1280 x 720 reference canvas (render::canvasViewport()),
// origin at its top-left, y down.
//
// Texture coordinates: `uv` gives the coordinate at the quad's top-left corner
// and its extent (x, y, w, h). A texture whose first row is the image's top
// row (font atlases, most image data) shows upright with the default
// {0, 0, 1, 1}; a RenderTexture (first row at the bottom) needs {0, 1, 1, -1}.
// An Alpha8 texture draws the tint with the texture's coverage as alpha.
#pragma once

#include "engine/core/math.h"

namespace rf {
class Texture;
}

namespace rf::render::draw2d {

struct Rect {
  float x = 0, y = 0, w = 0, h = 0;
};

// cornerRadius in the same units as the rectangle; w/2 or more gives a pill
// or a circle. Edges are anti-aliased.
void rect(Rect pixels, Color color, float cornerRadius = 0);
void image(Rect pixels, const Texture& texture, Color tint = Color::white(), Rect uv = {0, 0, 1, 1},
           float cornerRadius = 0);
void canvasRect(Rect canvas, Color color, float cornerRadius = 0);
void canvasImage(Rect canvas, const Texture& texture, Color tint = Color::white(), Rect uv = {0, 0, 1, 1},
                 float cornerRadius = 0);
// Clips later quads to a pixel rectangle (scroll views); clearClip() ends it.
void setClip(Rect pixels);
void clearClip();
// Draws what is queued.
void flush();

}  // namespace rf::render::draw2d

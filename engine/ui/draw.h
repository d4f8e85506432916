// Internal to the UI module: the list of quads one frame of UI draws, built
// on the CPU (testable without GL), and the sprites it may sample.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/ui/ui.h"

namespace rf::ui::draw {

// What the fragment shader draws for a quad.
enum Kind : int {
  kRoundRect = 0,  // also plain rectangles (radius 0)
  kCircle = 1,
  kRing = 2,
  kTriangle = 3,
  kCross = 4,
  kCheck = 5,
  kPause = 6,
  kSprite = 7,
  kGlyph = 8,
  kStar = 9,
};

// Positions in screen pixels (bottom-left origin). For shapes, (u, v) is the
// offset from the shape's centre in pixels and (hw, hh) its half size; for
// sprites and glyphs (u, v) are texture coordinates.
struct Vertex {
  float x, y, u, v;
  uint8_t color[4];
  uint8_t color2[4];           // border (shapes) or outline (glyphs)
  float kind, hw, hh, radius;  // radius: corner or line thickness (px), glyph outline (distance units)
  float border, extra;         // border width (px); triangle direction 0..3
};

// A run of indices drawn with one sprite texture bound (-1: none needed).
struct Batch {
  int sprite = -1;
  uint32_t first = 0, count = 0;
};

struct List {
  std::vector<Vertex> vertices;
  std::vector<uint32_t> indices;
  std::vector<Batch> batches;
  void clear() {
    vertices.clear();
    indices.clear();
    batches.clear();
  }
};

// Builds the quads of every canvas for a screen of `screen` pixels.
void build(List& out, Vec2 screen);

struct Sprite {
  std::string name;
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;  // top row first
  uint64_t version = 1;       // grows when the pixels are replaced
  bool failed = false;        // named but not found
};
// The sprite's index, loading content/NAME.png on first use; -1 when missing
// (logged once).
int spriteIndex(const std::string& name);
const Sprite& sprite(int index);

}  // namespace rf::ui::draw

// MeshRenderer: draws its object's mesh with a material while the object is
// shown and the component enabled.
//
// Template fields:
//   {"type": "MeshRenderer", "enabled": true,
//    "mesh": "Box" | {"vertices": [[x, y, z], ...], "triangles": [0, 1, 2, ...],
//                     "uv": [[u, v], ...], "smooth": false},
//    "material": "Red" | {"color": [r, g, b, a], ...}, "castShadows": true}
// castShadows false leaves the mesh out of the sun's shadow map (distant
// scenery, a floor that only receives them); it is still shaded by others.
// A missing mesh draws nothing; a missing material draws with "Default".
//
// Materials: sharedMaterial() is the asset the renderer was given and may be
// shared by many objects. material() returns this object's own instance,
// copied from the shared one on first use, so changing it changes only this
// object. setMaterial / setSharedMaterial put a material in place (dropping
// the own instance).
#pragma once

#include <memory>

#include "engine/core/object.h"

namespace rf {

class Mesh;
class Material;

class MeshRenderer : public Component {
 public:
  MeshRenderer();
  ~MeshRenderer() override;

  std::shared_ptr<Mesh> mesh;
  bool castShadows = true;

  const std::shared_ptr<Material>& sharedMaterial() const { return material_; }
  void setSharedMaterial(std::shared_ptr<Material> m);
  void setMaterial(std::shared_ptr<Material> m) { setSharedMaterial(std::move(m)); }
  // This object's own material instance (made on first call).
  const std::shared_ptr<Material>& material();
  bool hasOwnMaterial() const { return own_; }

  // Every live renderer, in creation order (the renderer's draw list).
  static const std::vector<MeshRenderer*>& all();

  void load(FieldReader& r) override;

 private:
  std::shared_ptr<Material> material_;
  bool own_ = false;
  size_t index_ = 0;  // place in all()
};

}  // namespace rf

#pragma once
// What the drawables and the object-id registry need of the wire meshes, which lie above them. The
// wire-mesh manager installs itself while it exists; until then there is no mesh to keep in step and
// the stand-in does nothing.
class Drawable;

namespace vemo {

class MeshHooks
{
public:
    MeshHooks() = default;
    virtual ~MeshHooks();
    MeshHooks(const MeshHooks&) = delete;
    MeshHooks& operator=(const MeshHooks&) = delete;

    // A drawable that belongs to a mesh is going away.
    virtual void RemoveObjectFromMesh(Drawable* object, int meshId) {}
    // A load ended: the meshes map the ids they keep to the objects' new ones.
    virtual void UpdateReferenceIds() {}
};

// The installed hooks, or the stand-in; never null.
MeshHooks& meshHooks();
// Installs hooks (null puts the stand-in back); returns the previous ones, null for the stand-in.
MeshHooks* setMeshHooks(MeshHooks* hooks);

} // namespace vemo

#pragma once
// The wire meshes (nets). Until the meshes are built no object can belong to one, so these operations
// only keep them in step and do nothing.
class Drawable;

class WireMeshManager
{
public:
    WireMeshManager() = default;
    virtual ~WireMeshManager() = default;

    // Removes the object's id from the mesh of that index; an index outside the table does nothing.
    void RemoveObjectFromMesh(Drawable* object, int meshIndex) {}

    // Maps the driving-contact and chip ids of every mesh not mapped yet.
    void UpdateReferenceIds() {}
};
